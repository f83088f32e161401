#pragma once
// A window with an HtmlViewer over a book store in a temporary folder, and
// the small steps the viewer tests repeat: drawing a page, tapping a run,
// reading what the overlay shows.
#include "core/localization.h"
#include "core/overlay.h"
#include "library/book_db_fixture.h"
#include "screens/book_viewers/html_viewer.h"

#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>

namespace viewertest {

inline const QString kDocument = QStringLiteral("d12");
inline const QString kBook = QStringLiteral("12");
inline constexpr int kPage = 7;

class Fixture {
public:
  Fixture() {
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
    window_ = std::make_unique<QWidget>();
    window_->resize(900, 700);
    viewer = new HtmlViewer(window_.get());
    viewer->setGeometry(window_->rect());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  QWidget *window() const { return window_.get(); }
  Overlay *overlay() const { return Overlay::of(window_.get()); }

  // Draws a page with the rows stored for it.
  void show(const QString &html, const QString &keyword = {}, CustomTextSelectionControls *toolbar = nullptr) {
    viewer->setPage(pageFor(html, keyword), PageSettings{}, &db.db(), toolbar);
  }
  // The page as show() gives it, with its stored highlights read (which runs
  // the event loop): two pages made first can be shown with nothing between.
  HtmlPage pageFor(const QString &html, const QString &keyword = {}) {
    HtmlPage page;
    page.html = html;
    page.bookId = kBook;
    page.pageNumber = kPage;
    page.documentId = kDocument;
    page.keyword = keyword;
    for (const DbRow &row : await(db->getHighlightsForPage(kDocument, kPage)).valueOr({}))
      page.highlights << HighlightRange::fromRow(row);
    return page;
  }

  // Stores a highlight over the n-th occurrence of a text, as the sheet does.
  void storeHighlight(const QString &html, const QString &text, const QString &note = {}, int occurrence = 0) {
    PageModelInput in;
    in.html = html;
    const PageModel m = PageModel::build(in);
    qsizetype s = -1;
    for (int i = 0; i <= occurrence; ++i) s = m.selectionText().indexOf(text, s + 1);
    QVERIFY(s >= 0);
    const auto o = m.storedOffsets(static_cast<int>(s), static_cast<int>(s + text.size()));
    QVERIFY(await(db->insertHighlightRange({kDocument, QStringLiteral("2"), o.end, text, note, kPage, o.start})).ok());
  }

  int findRun(const std::function<bool(const PageRun &)> &match) const {
    const QList<PageRun> &runs = viewer->model().runs();
    for (int i = 0; i < runs.size(); ++i) {
      if (match(runs.at(i))) return i;
    }
    return -1;
  }

  void tap(int run) {
    const QList<QRect> rects = viewer->textView()->runRects(run);
    QVERIFY(!rects.isEmpty());
    QTest::mouseClick(viewer->textView()->viewport(), Qt::LeftButton, {}, rects.first().center());
  }

  QWidget *dialogPanel() const {
    OverlayHandle *h = overlay()->topDialog();
    return h ? h->panel() : nullptr;
  }
  QString labelText(const char *name) const {
    QWidget *panel = dialogPanel();
    auto *label = panel ? panel->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QString();
  }
  void closeDialogs() {
    while (OverlayHandle *h = overlay()->topDialog()) h->close();
  }

  BookDbFixture db;
  HtmlViewer *viewer = nullptr;

private:
  std::unique_ptr<QWidget> window_;
};

}  // namespace viewertest
