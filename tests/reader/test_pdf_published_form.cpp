// A book in the form publishers' tools write it (a page tree three levels
// deep, every object in compressed object streams behind a cross-reference
// stream, the media box inherited from the tree's root, resources, notes and
// a structure tree on every page) reads as the same book: every page at its
// size, the links of a page with their targets, its text. Its pages are found
// through the tree's counts, and a tree whose counts are found wrong on the
// way gives the pages libqpdf finds walking it whole.
#include "common/test_registry.h"
#include "core/pdf_file.h"
#include "pdf_fixture.h"
#include "pdf_heavy_book.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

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

  // Every page by its number and every number by its page, asked for in
  // either order, are the pages of the whole tree.
  void pagesOfTheTree_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("reversed");
    const QString published = dir_.filePath(QStringLiteral("published.pdf"));
    // The same book with the count of a middle node three too high, and of
    // the root to match: the counts add up at the root, not below it.
    const QString wrong = dir_.filePath(QStringLiteral("wrong-counts.pdf"));
    {
      // libqpdf keeps the names it is given.
      const QByteArray from = QFile::encodeName(published);
      const QByteArray to = QFile::encodeName(wrong);
      QPDF pdf;
      pdf.processFile(from.constData());
      QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
      QPDFObjectHandle node = root.getKey("/Kids").getArrayItem(0);
      node.replaceKey("/Count", QPDFObjectHandle::newInteger(node.getKey("/Count").getIntValue() + 3));
      root.replaceKey("/Count", QPDFObjectHandle::newInteger(kPages + 3));
      QPDFWriter writer(pdf, to.constData());
      writer.write();
    }
    // A leaf whose first two pages moved into a node of their own, after an
    // empty node: as many pages as kids, but not one page each.
    const QString nested = dir_.filePath(QStringLiteral("nested.pdf"));
    {
      const QByteArray from = QFile::encodeName(published);
      const QByteArray to = QFile::encodeName(nested);
      QPDF pdf;
      pdf.processFile(from.constData());
      QPDFObjectHandle leaf = pdf.getRoot().getKey("/Pages");
      while (leaf.getKey("/Kids").getArrayItem(0).hasKey("/Kids")) leaf = leaf.getKey("/Kids").getArrayItem(0);
      std::vector<QPDFObjectHandle> kids = leaf.getKey("/Kids").getArrayAsVector();
      QPDFObjectHandle pair = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      pair.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
      pair.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{kids[0], kids[1]}));
      pair.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
      pair.replaceKey("/Parent", leaf);
      kids[0].replaceKey("/Parent", pair);
      kids[1].replaceKey("/Parent", pair);
      QPDFObjectHandle empty = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      empty.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
      empty.replaceKey("/Kids", QPDFObjectHandle::newArray());
      empty.replaceKey("/Count", QPDFObjectHandle::newInteger(0));
      empty.replaceKey("/Parent", leaf);
      kids[0] = empty;
      kids[1] = pair;
      leaf.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
      QPDFWriter writer(pdf, to.constData());
      writer.write();
    }
    QTest::newRow("counts add up") << published << false;
    QTest::newRow("counts add up, from the last page") << published << true;
    // Found wrong on the way to the first page: the tree is read whole.
    QTest::newRow("counts that do not add up") << wrong << false;
    QTest::newRow("as many pages as kids, not one each") << nested << false;
    QTest::newRow("as many pages as kids, not one each, from the last page") << nested << true;
  }
  void pagesOfTheTree() {
    QFETCH(QString, file);
    QFETCH(bool, reversed);
    const QByteArray name = QFile::encodeName(file);
    QPDF reference;
    reference.processFile(name.constData());
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(reference).getAllPages();
    QCOMPARE(int(pages.size()), kPages);
    PdfFile byNumber(file);
    PdfFile byPage(file);
    QVERIFY(byNumber.isOpen() && byPage.isOpen());
    for (int k = 0; k < kPages; ++k) {
      const int i = reversed ? kPages - 1 - k : k;
      const QPDFObjGen page = pages[size_t(i)].getObjectHandle().getObjGen();
      QCOMPARE(byPage.pageIndex(page), i);
      QVERIFY2(byNumber.page(i).getObjectHandle().getObjGen() == page, qPrintable(QString::number(i)));
    }
    QCOMPARE(byNumber.pageCount(), kPages);
    QCOMPARE(byPage.pageCount(), kPages);
    // Not a page: a node of the tree.
    QCOMPARE(byPage.pageIndex(reference.getRoot().getKey("/Pages").getObjGen()), -1);
  }

  void everyPageAtItsSize() {
    QCOMPARE(doc_->pageCount(), kPages);
    for (int p = 0; p < kPages; ++p) QCOMPARE(doc_->pageSize(p), QSizeF(595, 842));
  }

  // Two web links and two links into the book, whose targets are page
  // objects in object streams of their own; a run of pages outlasts the
  // file as libqpdf holds it, which is read afresh on the way.
  void linksOfPage_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("in a middle leaf") << 57 << 1;
    QTest::newRow("last") << kPages - 1 << 1;
    QTest::newRow("a run of pages") << 60 << 30;
  }
  void linksOfPage() {
    QFETCH(int, first);
    QFETCH(int, count);
    for (int page = first; page < first + count; ++page) {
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
