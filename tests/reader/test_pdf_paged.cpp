// The paged PDF reader: the stored or handed-over page restored and clamped,
// one page order right to left whatever the language, the go-to box, the
// bookmark toggle and sheet, full screen, renders asked in order, and the
// error view for files it cannot show.
#include "common/test_env.h"
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/pdf_image_cache.h"
#include "library/book_db_fixture.h"
#include "bar_button_check.h"
#include "pdf_fixture.h"
#include "reader/line_edit_room.h"
#include "screens/book_viewers/pdf_mode_handover.h"
#include "screens/book_viewers/pdf_page_view.h"
#include "screens/book_viewers/pdf_screen.h"
#include "screens/book_viewers/pdf_screen2.h"
#include "screens/book_viewers/pdf_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTextLayout>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>
#include <cmath>

using namespace pdftest;

namespace {
// Each test takes a fresh book id with ++nextBook, the first being 9601, so the books row,
// bookmarks and stored page of one test never meet another's.
int nextBook = 9600;

// Mouse events sent straight to the widget: QTest's own mouse state stays
// untouched for the tests that run after these.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  // The event always names the left button as the one that changed, while `held` gives the buttons
  // still down, so a release passes Qt::NoButton; sendEvent delivers it at once, before this
  // returns.
  const QPointF local(at);
  QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// Press, release, double-click, release at the centre: the order Qt itself delivers for a double
// click, so a handler that acts on the double-click event has already seen one whole click.
void doubleClick(QWidget *w) {
  const QPoint at = w->rect().center();
  mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
  mouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
}  // namespace

// Each slot opens its own reader over the one shared window and database, and waits on it before
// checking.
class TestPdfPaged : public QObject {
  Q_OBJECT
private:
  // Created in initTestCase and dropped last in cleanupTestCase, after the window and every reader
  // in it.
  std::unique_ptr<BookDbFixture> db_;
  // Parent of every reader, so a reader left alive at the end goes with it.
  std::unique_ptr<QWidget> window_;

  // With `lastPage` set, the books row is written first, and a null QVariant stores a NULL page;
  // std::nullopt leaves the book with no row at all. The reader is returned unsettled and the
  // caller owns it.
  PDFViewerPage *openReader(const QString &file, const QString &book, std::optional<QVariant> lastPage) {
    if (lastPage)
      db_->sql(QStringLiteral("INSERT OR REPLACE INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
               {book.toLongLong(), QStringLiteral("doc-") + book, QStringLiteral("A book"), *lastPage});
    // The document's id matches the real_id written into the books row above.
    const QVariantMap data{{QStringLiteral("id"), QStringLiteral("doc-") + book},
                           {QStringLiteral("title"), QStringLiteral("کتاب آزمون")}};
    // The reader fills the whole window, so sizes measured later come from the window's size.
    auto *reader = new PDFViewerPage(ReaderArgs{file, book, data}, &db_->db(), window_.get());
    reader->setGeometry(window_->rect());
    reader->show();
    return reader;
  }
  // A reader on `page` of the 12-page file, settled.
  std::unique_ptr<PDFViewerPage> readerOn(int page, const QString &book) {
    // Opened on the 12-page file with `page` stored as its last page.
    std::unique_ptr<PDFViewerPage> reader(openReader(files().book12, book, QVariant(page)));
    // The QTRY macro returns from its function on failure, which only a void function allows, so
    // it runs in a lambda; a failure ends the lambda alone and the reader is still returned, with
    // the test already marked failed.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored(), 20000); }();
    return reader;
  }
  // An invalid QVariant when the book has no row, so callers can test isNull() or read toInt().
  QVariant lastPageOf(const QString &book) {
    const auto rows = db_->rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {book.toLongLong()});
    return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("lastPage"));
  }
  // Waits first for the page turn animation to end, then for the reader's queued writes to drain,
  // so the database reads after it see the final page.
  void settle(PDFViewerPage *reader) {
    QTRY_VERIFY(!reader->pageView()->isAnimating());
    QTRY_COMPARE(reader->pendingWrites(), 0);
  }

private Q_SLOTS:
  // Every test but the error cases needs the 300-page file, so a missing one fails the whole run
  // here.
  void initTestCase() {
    QVERIFY(QFile::exists(files().book300));
    db_ = std::make_unique<BookDbFixture>();
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 800);
    window_->show();
  }
  // The window goes first so the readers in it are destroyed while the database is still alive.
  void cleanupTestCase() {
    window_.reset();
    db_.reset();
  }

  // The page box reads in the interface's order, the current page, the word
  // for "of", then the count, whichever way the interface runs.
  void pageBoxReadsInOrder_data() {
    // Each row gives the locale to set and the direction the interface then runs in.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("English") << "en" << "US" << false;
    QTest::newRow("Persian") << "fa" << "IR" << true;
  }
  // The scope guard puts back the locale and the application's direction even when a check below
  // returns early, so later tests run as before.
  void pageBoxReadsInOrder() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(bool, rightToLeft);
    const AppLocale before = Localization::instance().locale();
    const Qt::LayoutDirection direction = QApplication::layoutDirection();
    const auto restore = qScopeGuard([&] {
      Localization::instance().setLocale(before);
      QApplication::setLayoutDirection(direction);
    });
    QVERIFY(Localization::instance().setLocale({language, country}));
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Page 57 of 300 gives three parts of different lengths to find in the box's text.
    std::unique_ptr<PDFViewerPage> reader(openReader(files().book300, QString::number(++nextBook), QVariant(57)));
    QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored(), 20000);
    const QLabel *box = reader->pageBox();
    const QString text = box->text();
    // The box's text is laid out as one line in the interface's direction, 2000 pixels wide so
    // nothing wraps; cursorToX then gives where each logical position is drawn.
    QTextLayout layout(text, box->font());
    QTextOption option;
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    // The drawn middle of `part` is the mean of the x of its first and last positions, or -1 when
    // the text lacks it. Running right to left, the part read first stands furthest right, so the
    // current page has the greatest x.
    const auto centre = [&](const QString &part) {
      const int at = int(text.indexOf(part));
      return at < 0 ? -1.0 : (line.cursorToX(at) + line.cursorToX(at + int(part.size()))) / 2;
    };
    const double current = centre(QStringLiteral("57")), of = centre(QStringLiteral("از")), count = centre(QStringLiteral("300"));
    QVERIFY(current >= 0 && of >= 0 && count >= 0);
    if (rightToLeft)
      QVERIFY2(current > of && of > count, qPrintable(text));
    else
      QVERIFY2(current < of && of < count, qPrintable(text));
    // Lets the reader's write of the restored page finish before it is destroyed.
    settle(reader.get());
  }

  // `shown` is the page displayed; `storedAfter` is the books row's page once writes are done,
  // invalid meaning it is still null or absent. So 301 shows 300 and stores 300, 0 shows page 1
  // and stores 1, while no row or a null page shows page 1 and stores nothing.
  void restoresAndClampsTheStoredPage_data() {
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QVariant>("storedAfter");
    QTest::newRow("no row") << false << QVariant() << 1 << QVariant();
    QTest::newRow("null") << true << QVariant() << 1 << QVariant();
    QTest::newRow("57 of 300") << true << QVariant(57) << 57 << QVariant(57);
    QTest::newRow("301 of 300") << true << QVariant(301) << 300 << QVariant(300);
    QTest::newRow("0") << true << QVariant(0) << 1 << QVariant(1);
  }
  void restoresAndClampsTheStoredPage() {
    QFETCH(bool, hasRow);
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    QFETCH(QVariant, storedAfter);
    const QString book = QString::number(++nextBook);
    std::unique_ptr<PDFViewerPage> reader(
        openReader(files().book300, book, hasRow ? std::optional<QVariant>(stored) : std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored(), 20000);
    QCOMPARE(reader->currentPageNumber(), shown);
    // The page view counts from zero: page 57 sits at position 56.
    QCOMPARE(reader->pageView()->position(), shown - 1);
    QCOMPARE(reader->pageCount(), 300);
    // The slider counts from one, like the shown page number.
    QCOMPARE(reader->slider()->value(), shown);
    const QString box = reader->pageBox()->text();
    // The spaces keep a short number from matching inside a longer one: for page 5, " 5 " does not
    // occur in " 57 ". The text must also end with " 300".
    QVERIFY2(box.contains(QLatin1Char(' ') + QString::number(shown) + QLatin1Char(' ')) && box.endsWith(QStringLiteral(" 300")),
             qPrintable(box));
    settle(reader.get());
    if (storedAfter.isValid())
      QCOMPARE(lastPageOf(book).toInt(), storedAfter.toInt());
    else
      QVERIFY(lastPageOf(book).isNull());
  }

  // The handed-over page, 140, wins over the stored 57 and is then written as the book's last
  // page.
  void handedOverPageWinsOverTheStoredOne() {
    const QString book = QString::number(++nextBook);
    // A handover is keyed by book and file, and is put before the reader is opened.
    pdfhandover::put(book, files().book300, 140);
    std::unique_ptr<PDFViewerPage> reader(openReader(files().book300, book, QVariant(57)));
    QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored(), 20000);
    QCOMPARE(reader->currentPageNumber(), 140);
    settle(reader.get());
    QCOMPARE(lastPageOf(book).toInt(), 140);
    // The other mode queued the pages the reader moved to; the handover queues nothing.
    QVERIFY(db_->rows(QStringLiteral("SELECT * FROM mizTable WHERE bookID = ?"), {book}).isEmpty());
    // Taken once, and never by another book or file.
    pdfhandover::put(book, files().book300, 9);
    // A take with the wrong file or the wrong book finds nothing and leaves the entry, so the
    // right take still gets 9.
    QVERIFY(!pdfhandover::take(book, files().book12));
    QVERIFY(!pdfhandover::take(QStringLiteral("1"), files().book300));
    // value_or(0) makes an empty result fail the comparison rather than the dereference.
    QCOMPARE(pdfhandover::take(book, files().book300).value_or(0), 9);
    // The entry is gone after one take.
    QVERIFY(!pdfhandover::take(book, files().book300));
  }

  // In the continuous reader the handed-over 99 is clamped to the last page, 12, yet the stored
  // page stays 3 once writes drain: opening there writes nothing.
  void continuousReaderOpensOnTheHandedOverPage() {
    const QString book = QString::number(++nextBook);
    db_->sql(QStringLiteral("INSERT OR REPLACE INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
             {book.toLongLong(), QStringLiteral("doc"), QStringLiteral("A book"), 3});
    pdfhandover::put(book, files().book12, 99);  // clamped to the last page
    auto *reader = new PDFViewer2Page(ReaderArgs{files().book12, book, {}}, &db_->db(), window_.get());
    // Ownership is taken right after `new`, so the reader is deleted even if a wait below returns
    // early.
    std::unique_ptr<PDFViewer2Page> owner(reader);
    reader->setGeometry(window_->rect());
    reader->show();
    QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored() && reader->isViewerReady(), 20000);
    QTRY_COMPARE(reader->view()->currentPageNumber(), 12);
    QTRY_COMPARE(reader->pendingWrites(), 0);
    QCOMPARE(lastPageOf(book).toInt(), 3);
  }

  // Each case runs once with the window right to left and once left to right, expecting the same
  // pages both times: the page order ignores the language. The three quick presses from page 5
  // reach 8 since each counts even mid-turn, while from page 11 they stop at 12.
  void pageOrderIsRightToLeft_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("rtl");
    for (bool rtl : {true, false}) {
      const char *lang = rtl ? "fa_IR" : "en_US";
      // A row is named by language, then case, as "fa_IR Left key: next".
      auto row = [&](const char *name, const char *action, int from, int to) {
        QTest::addRow("%s %s", lang, name) << QString::fromLatin1(action) << from << to << rtl;
      };
      row("Left key: next", "left", 5, 6);
      row("Right key: previous", "right", 5, 4);
      row("left arrow: next", "nextArrow", 5, 6);
      row("right arrow: previous", "prevArrow", 5, 4);
      row("next button", "nextButton", 5, 6);
      row("previous button", "prevButton", 5, 4);
      row("rightward drag: next", "dragRight", 5, 6);
      row("leftward drag: previous", "dragLeft", 5, 4);
      row("short drag: stays", "dragShort", 5, 5);
      row("next on the last page", "left", 12, 12);
      row("previous on page 1", "right", 1, 1);
      row("drag past the last page", "dragRight", 12, 12);
      // Presses quicker than a turn each count.
      row("three quick Left keys", "left3", 5, 8);
      row("three quick Right keys", "right3", 5, 2);
      row("quick Left keys past the last page", "left3", 11, 12);
    }
  }
  // Shown, the page takes the keyboard from wherever it was (the other
  // mode's page that it replaced): the arrows turn pages at once.
  void arrowsTurnPagesOnceShown() {
    // A line edit in the window holds the keyboard first; it is destroyed only once the reader is
    // shown, and the keyboard must then sit on the reader or inside it.
    std::unique_ptr<QLineEdit> field = typing::focusedField(window_.get());
    QVERIFY(field);
    const QString book = QString::number(++nextBook);
    auto reader = readerOn(3, book);
    QVERIFY(reader);
    field.reset();
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused == reader.get() || reader->isAncestorOf(focused));
    QTest::keyClick(focused, Qt::Key_Left);
    QTRY_COMPARE(reader->currentPageNumber(), 4);
  }

  // Page 5, or the edge page for the edge cases, is restored, one action is taken, and the shown
  // page, the view's position and the stored page must all end on `to`.
  void pageOrderIsRightToLeft() {
    QFETCH(QString, action);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, rtl);
    window_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QString book = QString::number(++nextBook);
    auto reader = readerOn(from, book);
    QVERIFY(reader);
    QCOMPARE(reader->currentPageNumber(), from);
    PdfPageView *view = reader->pageView();
    // The arrows and buttons stand on the same sides in every language.
    auto *prevArrow = reader->findChild<QToolButton *>(QStringLiteral("pdfPagedPrevArrow"));
    auto *nextArrow = reader->findChild<QToolButton *>(QStringLiteral("pdfPagedNextArrow"));
    auto *prevButton = reader->findChild<QPushButton *>(QStringLiteral("pdfPagedPrevButton"));
    auto *nextButton = reader->findChild<QPushButton *>(QStringLiteral("pdfPagedNextButton"));
    // The previous arrow stands right of the next arrow, since earlier pages lie to the right.
    QVERIFY(prevArrow->x() > nextArrow->x());
    // The buttons may sit in different parents, so both are compared in the reader's coordinates.
    QVERIFY(prevButton->mapTo(reader.get(), QPoint()).x() > nextButton->mapTo(reader.get(), QPoint()).x());
    const QPoint mid = view->rect().center();
    // A press at the view's middle, moves at half and full distance with the button held, then a
    // release. With a view 1280 pixels wide, dragRight moves 640 pixels and dragShort only 64, too
    // little to turn.
    auto drag = [&](int dx) {
      mouse(view, QEvent::MouseButtonPress, mid, Qt::LeftButton);
      mouse(view, QEvent::MouseMove, mid + QPoint(dx / 2, 0), Qt::LeftButton);
      mouse(view, QEvent::MouseMove, mid + QPoint(dx, 0), Qt::LeftButton);
      mouse(view, QEvent::MouseButtonRelease, mid + QPoint(dx, 0), Qt::NoButton);
    };
    // Keys go to the reader itself, not to whatever holds the keyboard.
    if (action == QLatin1String("left")) QTest::keyClick(reader.get(), Qt::Key_Left);
    if (action == QLatin1String("right")) QTest::keyClick(reader.get(), Qt::Key_Right);
    // The triple-press cases send three clicks back to back, with no wait for a turn to finish.
    for (int i = 0; i < 3; ++i) {
      if (action == QLatin1String("left3")) QTest::keyClick(reader.get(), Qt::Key_Left);
      if (action == QLatin1String("right3")) QTest::keyClick(reader.get(), Qt::Key_Right);
    }
    if (action == QLatin1String("nextArrow")) nextArrow->click();
    if (action == QLatin1String("prevArrow")) prevArrow->click();
    if (action == QLatin1String("nextButton")) nextButton->click();
    if (action == QLatin1String("prevButton")) prevButton->click();
    if (action == QLatin1String("dragRight")) drag(view->width() / 2);
    if (action == QLatin1String("dragLeft")) drag(-view->width() / 2);
    if (action == QLatin1String("dragShort")) drag(view->width() / 20);
    // All three checks come after settle, so the animation and the page write are both done.
    settle(reader.get());
    QCOMPARE(reader->currentPageNumber(), to);
    QCOMPARE(view->position(), to - 1);
    QCOMPARE(lastPageOf(book).toInt(), to);
    window_->setLayoutDirection(Qt::LeftToRight);
  }

  // The percent label is the last QLabel beside the page box. Page 7 of 12 expects %54 and page 12
  // %100, values that fit (page − 1) ÷ (count − 1) rounded down: 6/11 is 54.5%.
  void sliderAndPercent() {
    const QString book = QString::number(++nextBook);
    auto reader = readerOn(1, book);
    QVERIFY(reader);
    auto *percent = reader->pageBox()->parentWidget()->findChildren<QLabel *>().last();
    QCOMPARE(percent->text(), QStringLiteral("%0"));
    reader->slider()->setValue(7);
    settle(reader.get());
    QCOMPARE(reader->currentPageNumber(), 7);
    QCOMPARE(lastPageOf(book).toInt(), 7);
    QCOMPARE(percent->text(), QStringLiteral("%54"));
    // Checked without settling: the label follows the slider's value at once.
    reader->slider()->setValue(12);
    QCOMPARE(percent->text(), QStringLiteral("%100"));
    QCOMPARE(PDFViewerPage::percentRead(1, 1), 0);
    // Page 1 of the slider stands at the right in every language.
    QCOMPARE(reader->slider()->layoutDirection(), Qt::RightToLeft);
  }

  // A press on the bar lands on the page under the pointer (page 1 at the
  // right), not ten pages on; the handle then follows a drag.
  void pressOnTheSliderGoesThere_data() {
    // With page 1 at the right, a press at 0.9 of the width lands near page 2 and one at 0.1 near
    // page 11.
    QTest::addColumn<double>("fromLeft");  // where the press lands, share of the bar's width
    QTest::addColumn<int>("page");         // about the page under it, of 12
    QTest::newRow("middle") << 0.5 << 7;
    QTest::newRow("near the right") << 0.9 << 2;
    QTest::newRow("near the left") << 0.1 << 11;
  }
  // The page is checked right after the press, within one page, then a drag a sixth of the bar's
  // width to the left must reach a later page unless the press already reached 12. On a bar 600
  // pixels wide, 0.5 presses at x 300 and releases at 200.
  void pressOnTheSliderGoesThere() {
    QFETCH(double, fromLeft);
    QFETCH(int, page);
    const QString book = QString::number(++nextBook);
    auto reader = readerOn(3, book);
    QVERIFY(reader);
    QSlider *slider = reader->slider();
    // Waits for the laid-out bar, so the press points are not squeezed together.
    QTRY_VERIFY(slider->isVisible() && slider->width() > 200);
    const QPoint at(static_cast<int>(slider->width() * fromLeft), slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    QVERIFY2(std::abs(reader->currentPageNumber() - page) <= 1, qPrintable(QString::number(reader->currentPageNumber())));
    const int pressed = reader->currentPageNumber();
    // Dragging on from there moves on towards the left: later pages.
    const QPoint further = at - QPoint(slider->width() / 6, 0);
    QTest::mouseMove(slider, further);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, further);
    settle(reader.get());
    QVERIFY(reader->currentPageNumber() > pressed || pressed == 12);
    // The page reached by the drag is also the one stored.
    QCOMPARE(lastPageOf(book).toInt(), reader->currentPageNumber());
  }

  // The go-to field's hint reads whole in the longer languages too.
  void goToHintReadsWhole() {
    // Each supported locale is set for one pass of the loop; the hint must fit within the field's
    // room for text once the field is shown.
    for (const AppLocale &locale : Localization::supportedLocales()) {
      const testenv::InLocale inLocale(locale.name());
      QVERIFY(Localization::instance().locale() == locale);
      auto reader = readerOn(1, QString::number(++nextBook));
      QVERIFY(reader);
      auto *field = reader->findChild<QLineEdit *>(QStringLiteral("pdfPagedGoToField"));
      QVERIFY(field);
      // Shown so the field has its laid-out width.
      reader->showTextField();
      QVERIFY(field->isVisible());
      QVERIFY2(lineEditTextRoom(field) >= field->fontMetrics().horizontalAdvance(field->placeholderText()),
               qPrintable(locale.language + QLatin1Char(' ') + field->placeholderText()));
    }
  }

  // The reader opens on page 3 of 300, so text out of range or not a whole number leaves it on 3.
  // Each of the keyboard forms of "25", named by the entry of kFormNames at the same index, must
  // go to page 25.
  void goToBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shown");
    QTest::newRow("25") << "25" << 25;
    QTest::newRow("0") << "0" << 3;
    QTest::newRow("301") << "301" << 3;
    QTest::newRow("empty") << "" << 3;
    QTest::newRow("abc") << "abc" << 3;
    QTest::newRow("2.5") << "2.5" << 3;
    const QStringList forms = typing::keyboardForms(QStringLiteral("25"));
    for (int i = 0; i < forms.size(); ++i) QTest::newRow(typing::kFormNames[i]) << forms[i] << 25;
    QTest::newRow("Persian digits past the end") << "۳۰۱" << 3;
  }
  void goToBox() {
    QFETCH(QString, text);
    QFETCH(int, shown);
    const QString book = QString::number(++nextBook);
    std::unique_ptr<PDFViewerPage> reader(openReader(files().book300, book, QVariant(3)));
    QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored(), 20000);
    auto *box = reader->pageBox()->parentWidget();
    // A press and release on the box opens the go-to field.
    mouse(box, QEvent::MouseButtonPress, box->rect().center(), Qt::LeftButton);
    mouse(box, QEvent::MouseButtonRelease, box->rect().center(), Qt::NoButton);
    QVERIFY(reader->isTextFieldShown());
    // Keys typed into the field turn no page.
    reader->goToField()->clear();
    typing::typeText(reader->goToField(), text);
    // Left inside the field only moves its cursor; the page stays at 3.
    QTest::keyClick(reader->goToField(), Qt::Key_Left);
    QCOMPARE(reader->currentPageNumber(), 3);
    reader->findChild<QPushButton *>(QStringLiteral("pdfPagedGoButton"))->click();
    settle(reader.get());
    QCOMPARE(reader->currentPageNumber(), shown);
    QVERIFY(!reader->isTextFieldShown());
    // The field keeps its text for the next opening, selected, so a number
    // typed then replaces it.
    reader->toggleTextField();
    QCOMPARE(reader->goToField()->text(), text);
    QCOMPARE(reader->goToField()->selectedText(), text);
    QTest::keyClicks(reader->goToField(), QStringLiteral("7"));
    reader->findChild<QPushButton *>(QStringLiteral("pdfPagedGoButton"))->click();
    settle(reader.get());
    QCOMPARE(reader->currentPageNumber(), 7);
  }

  // Every app-bar button keeps its white icon on the bar's colour under the mouse.
  void appBarButtonsUnderTheMouse() {
    // The bar must hold at least five buttons; hidden ones are skipped, and an empty fault string
    // means the hovered button passes.
    auto reader = readerOn(2, QString::number(++nextBook));
    QVERIFY(reader);
    const QList<QToolButton *> buttons =
        reader->findChild<QWidget *>(QStringLiteral("pdfPagedAppBar"))->findChildren<QToolButton *>();
    QVERIFY(buttons.size() >= 5);
    for (QToolButton *b : buttons) {
      if (!b->isVisible()) continue;
      const QString fault = hoveredBarButtonFault(b);
      QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
  }

  // The field is shown first, so hiding it in full screen and showing it again after are both
  // checked; the next arrow stays visible throughout.
  void fullScreenHidesTheBarsAndTheBox() {
    auto reader = readerOn(2, QString::number(++nextBook));
    QVERIFY(reader);
    reader->showTextField();
    doubleClick(reader->pageView());
    QVERIFY(reader->isFullscreen());
    QVERIFY(!reader->findChild<QWidget *>(QStringLiteral("pdfPagedAppBar"))->isVisible());
    QVERIFY(!reader->findChild<QWidget *>(QStringLiteral("pdfPagedBottomBar"))->isVisible());
    QVERIFY(!reader->findChild<QWidget *>(QStringLiteral("pdfPagedGoToBox"))->isVisible());
    QVERIFY(reader->findChild<QWidget *>(QStringLiteral("pdfPagedNextArrow"))->isVisible());
    doubleClick(reader->pageView());
    QVERIFY(!reader->isFullscreen());
    QVERIFY(reader->findChild<QWidget *>(QStringLiteral("pdfPagedGoToBox"))->isVisible());
  }

  // On page 12 the toggle updates the reader's list at once, while the database row arrives later,
  // hence the wait.
  void bookmarksToggleAndSheet() {
    const QString book = QString::number(++nextBook);
    std::unique_ptr<PDFViewerPage> reader(openReader(files().book300, book, QVariant(12)));
    QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored(), 20000);
    auto *toggle = reader->findChild<QToolButton *>(QStringLiteral("pdfPagedBookmark"));
    toggle->click();
    QCOMPARE(reader->bookmarkedPages(), QList<int>{12});
    QVERIFY(toggle->property("bookmarked").toBool());
    QTRY_COMPARE(db_->rows(QStringLiteral("SELECT page FROM bookmarks WHERE bookId = ?"), {book}).size(), 1);
    reader->jumpToPage(40);
    settle(reader.get());
    reader->showBookmarksDialog();
    QVERIFY(reader->bookmarksSheet());
    auto *list = reader->bookmarksSheet()->panel()->findChild<QListWidget *>(QStringLiteral("pdfPagedBookmarksList"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->data(Qt::UserRole).toInt(), 12);
    // A click on the row jumps to page 12 at once; the sheet only closes later.
    Q_EMIT list->itemClicked(list->item(0));
    QCOMPARE(reader->currentPageNumber(), 12);
    QTRY_VERIFY(!reader->bookmarksSheet());
    toggle->click();
    QVERIFY(reader->bookmarkedPages().isEmpty());
    QTRY_COMPARE(db_->rows(QStringLiteral("SELECT page FROM bookmarks WHERE bookId = ?"), {book}).size(), 0);
    settle(reader.get());
  }

  // With the shared cache emptied, the reader on page 5 asks for zero-based pages 4, 5 and 3, the
  // current page, then the next, then the previous.
  void rendersCurrentThenNextThenPrevious() {
    PdfImageCache::shared().clear();
    auto reader = readerOn(5, QString::number(++nextBook));
    QVERIFY(reader);
    PdfPageView *view = reader->pageView();
    QCOMPARE(view->lastRequests(), (QList<int>{4, 5, 3}));
    QTRY_VERIFY_WITH_TIMEOUT(view->hasImage(4) && view->hasImage(5) && view->hasImage(3), 20000);
    // A page renders at the size it is drawn: fitted into the view, not
    // stretched to its width.
    const QSizeF drawn = view->document()->pageSize(4).scaled(QSizeF(view->size()), Qt::KeepAspectRatio);
    const int plain = view->renderWidthPx(4);
    QVERIFY2(std::abs(plain - drawn.width() * view->devicePixelRatioF()) <= 1,
             qPrintable(QStringLiteral("%1 for %2").arg(plain).arg(drawn.width())));
    QVERIFY(drawn.width() < view->width());
    // The cached image is keyed by the file, zero-based page 4, the render width and an empty
    // rectangle.
    const QImage *image = PdfImageCache::shared().find(PdfImageKey{view->document()->fileId(), 4, plain, QRect()});
    QVERIFY(image);
    QCOMPARE(image->width(), plain);
    QVERIFY(std::abs(image->height() - drawn.height() * view->devicePixelRatioF()) <= 1);
    // Zoomed pages render sharper, within the 600 dpi cap.
    view->setZoom(4);
    QVERIFY(view->renderWidthPx(4) > plain);
    QVERIFY(view->renderWidthPx(4) <= plain * 4);
    // Zoom is held between 1 and 4: 10 gives 4, 0.5 gives 1.
    view->setZoom(10);
    QCOMPARE(view->zoom(), 4.0);
    view->setZoom(0.5);
    QCOMPARE(view->zoom(), 1.0);
  }

  // An empty PDF, a file that is not a PDF, a password-protected one and a path that does not
  // exist.
  void filesItCannotShow_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("no pages") << files().zeroPages;
    QTest::newRow("not a pdf") << files().notPdf;
    QTest::newRow("protected") << files().password;
    QTest::newRow("missing") << QStringLiteral("/nonexistent/book.pdf");
  }
  // The stored page 4 is never reached: with no document, goNextPage and the Left key both leave
  // the page number at 1.
  void filesItCannotShow() {
    QFETCH(QString, file);
    std::unique_ptr<PDFViewerPage> reader(openReader(file, QString::number(++nextBook), QVariant(4)));
    QTRY_VERIFY_WITH_TIMEOUT(reader->openError().has_value(), 20000);
    QVERIFY(reader->findChild<QLabel *>(QStringLiteral("pdfPagedError"))->isVisible());
    QVERIFY(!reader->hasDocument());
    // Nothing turns, nothing is saved.
    reader->goNextPage();
    QTest::keyClick(reader.get(), Qt::Key_Left);
    QCOMPARE(reader->currentPageNumber(), 1);
  }

  // The first reader is destroyed at once, while still loading. The second turns a page, jumps to
  // 8 and is destroyed without settling, yet page 8 must still reach the database.
  void closingMidLoadAndMidSave() {
    const QString book = QString::number(++nextBook);
    { std::unique_ptr<PDFViewerPage> reader(openReader(files().book300, book, QVariant(10))); }
    auto reader = readerOn(3, book);
    QVERIFY(reader);
    reader->goNextPage();
    reader->jumpToPage(8);
    reader.reset();
    QTRY_COMPARE(lastPageOf(book).toInt(), 8);
  }
};

// Registers TestPdfPaged with the test registry; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
LORVENDA_TEST(TestPdfPaged)
#include "test_pdf_paged.moc"
