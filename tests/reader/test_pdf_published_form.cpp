// A book in the form publishers' tools write it (a page tree three levels
// deep, every object in compressed object streams behind a cross-reference
// stream, the media box inherited from the tree's root, resources, notes and
// a structure tree on every page) reads as the same book: every page at its
// size, the links of a page with their targets, its text.
#include "common/test_registry.h"
#include "pdf_fixture.h"
#include "pdf_heavy_book.h"

#include <QtTest>
#include <algorithm>

using namespace pdftest;

namespace {
constexpr int kPages = 105;  // 11 leaves of ten pages under two nodes under the root
}

class TestPdfPublishedForm : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::shared_ptr<PdfDocument> doc_;

private Q_SLOTS:
  void initTestCase() {
    const QString path = dir_.filePath(QStringLiteral("published.pdf"));
    QVERIFY(pdfgen::writeHeavyBook(path, kPages));
    doc_ = pdftest::open(path);
    QVERIFY(doc_);
  }
  void cleanupTestCase() { doc_.reset(); }

  void everyPageAtItsSize() {
    QCOMPARE(doc_->pageCount(), kPages);
    for (int p = 0; p < kPages; ++p) QCOMPARE(doc_->pageSize(p), QSizeF(595, 842));
  }

  // Two web links and two links into the book, whose targets are page
  // objects in object streams of their own.
  void linksOfPage_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("first") << 0;
    QTest::newRow("in a middle leaf") << 57;
    QTest::newRow("last") << kPages - 1;
  }
  void linksOfPage() {
    QFETCH(int, page);
    const QList<PdfLink> links = wait(doc_->links(page));
    QStringList web;
    QList<int> targets;
    for (const PdfLink &l : links) {
      if (l.kind == PdfLink::Kind::Web) web << l.url;
      if (l.kind == PdfLink::Kind::Internal) targets << l.destPage;
    }
    web.sort();
    std::sort(targets.begin(), targets.end());
    const QString base = QStringLiteral("https://example.org/books/7/%1/").arg(page + 1);
    QCOMPARE(web, (QStringList{base + QLatin1Char('0'), base + QLatin1Char('1')}));
    QList<int> expected{(page + 17) % kPages, (page + kPages - 5) % kPages};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(targets, expected);
  }

  void textOfPage() {
    const std::optional<QString> first = wait(doc_->pageText(0, PdfPriority::Visible));
    QVERIFY(first);
    QVERIFY2(first->contains(QStringLiteral("Chapter 1:")), qPrintable(first->left(300)));
    const std::optional<QString> later = wait(doc_->pageText(40, PdfPriority::Visible));
    QVERIFY(later);
    QVERIFY2(later->contains(QStringLiteral("Chapter 3:")), qPrintable(later->left(300)));
  }
};

LORVENDA_TEST(TestPdfPublishedForm)
#include "test_pdf_published_form.moc"
