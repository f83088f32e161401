// A book page drawn by the page renderer: headings, a verse, a poem, a
// table, a footnote marker, a picture, overlapping highlights and search
// marks, in the day, night and sepia themes; the selection toolbar, the
// highlight sheet and the page's dialogs; the sample renderer.
#include "screens/screen_registry.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "reader/page_fixture.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/page_dialogs.h"
#include "screens/sample_viewer/sample_html_viewer.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// A theme is a name used in picture file names and the two colours copied into the page settings.
struct Theme {
  const char *name;
  QColor background;
  QColor text;
};
// The colours are 0xAARRGGBB values, all fully opaque.
const Theme kThemes[] = {{"day", QColor(0xFFFFFFFF), QColor(0xFF000000)},
                         {"night", QColor(0xFF000000), QColor(0xFF8F7F5E)},
                         {"sepia", QColor(0xFFF5E6C4), QColor(0xFF000000)}};

// Unlike the shared reader helper, this waits a fixed 50 ms of events before grabbing, and it does
// not check the save result.
void save(QWidget *w, const QString &outDir, const QString &name) {
  QTest::qWait(50);
  w->grab().save(QDir(outDir).filePath(name + QStringLiteral(".png")));
}

// Only font, size, line height and the two colours are set; the rest of PageSettings keeps its
// defaults. Called with just a theme, it gives sans at 18 with line height 1.5.
PageSettings settingsFor(const Theme &t, const QString &family = QStringLiteral("sans"), double size = 18,
                         double lineHeight = 1.5) {
  PageSettings s;
  s.fontFamily = family;
  s.fontSize = size;
  s.lineHeight = lineHeight;
  s.backgroundColor = t.background;
  s.textColor = t.text;
  return s;
}

void grabReader(const QString &outDir) {
  QTemporaryDir dir;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  // The extra text row has the same book id and page number as the page below.
  QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) "
                                             "VALUES ('12', 'این جمله از یادداشت‌های نویسنده است.', 7, 1, 0)")));
  const QString html = pagefixture::pageHtml();
  HtmlPage page;
  page.html = html;
  page.bookId = QStringLiteral("12");
  page.pageNumber = 7;
  page.documentId = QStringLiteral("d12");
  // The highlights are computed from the same html the viewer lays out, so their offsets refer to
  // that text.
  page.highlights = pagefixture::highlights(html);
  page.keyword = QStringLiteral("کتاب");

  // The locale in use is kept and restored once both blocks are done.
  const AppLocale before = Localization::instance().locale();
  Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  {
    QWidget window;
    window.resize(1280, 800);
    // The viewer is a child of the window, so it is destroyed when the window goes out of scope at
    // the end of the block.
    auto *viewer = new HtmlViewer(&window);
    viewer->setGeometry(window.rect());
    CustomTextSelectionControls::Inputs in;
    in.pageHtml = html;
    in.pageNumber = 7;
    in.bookId = page.bookId;
    in.documentId = page.documentId;
    in.db = &db;
    // The controls are built from the same html, page number, ids and database as the page.
    CustomTextSelectionControls controls(in);
    window.show();
    // The same page is set again for each of the three themes, giving three desktop pictures.
    for (const Theme &t : kThemes) {
      viewer->setPage(page, settingsFor(t), &db, &controls);
      save(&window, outDir, QStringLiteral("reader-page-%1-desktop").arg(QLatin1String(t.name)));
    }
    // Scrolling to the maximum shows the page's end. The page is still in the last theme set,
    // sepia, as the picture name says.
    viewer->textView()->verticalScrollBar()->setValue(viewer->textView()->verticalScrollBar()->maximum());
    save(&window, outDir, QStringLiteral("reader-page-sepia-desktop-end"));
    const struct {
      const char *form;
      int width;
    } forms[] = {{"tablet", 900}, {"mobile", 420}};
    // For the narrower widths, both the window and the viewer are resized and the page is set
    // again in the day theme.
    for (const auto &f : forms) {
      window.resize(f.width, 800);
      viewer->setGeometry(window.rect());
      viewer->setPage(page, settingsFor(kThemes[0]), &db, &controls);
      save(&window, outDir, QStringLiteral("reader-page-day-%1").arg(QLatin1String(f.form)));
    }
    window.resize(1280, 800);
    viewer->setGeometry(window.rect());
    // These pictures are taken back at 1280 wide, in sepia, at size 20 with line height 2.0, one
    // per font family.
    for (const char *family : {"zar", "nazanin", "badr", "mitra", "yekan", "dana"}) {
      viewer->setPage(page, settingsFor(kThemes[2], QLatin1String(family), 20, 2.0), &db, &controls);
      save(&window, outDir, QStringLiteral("reader-font-%1").arg(QLatin1String(family)));
    }

    // The toolbar over a selection, the sheet, the dialogs.
    viewer->setPage(page, settingsFor(kThemes[0]), &db, &controls);
    const QString target = QStringLiteral("هر صفحه پنجره‌ای تازه");
    // The selection is found by its position in the model's selection text, so the target phrase
    // must appear in the fixture page.
    const int s = static_cast<int>(viewer->model().selectionText().indexOf(target));
    viewer->textView()->select(s, s + static_cast<int>(target.size()));
    controls.showToolbar(viewer->textView()->textRegion(), viewer->textView()->selectionMidpoint(), viewer->textView());
    save(&window, outDir, QStringLiteral("reader-toolbar"));
    controls.openHighlightSheet();
    // This gives the sheet 400 ms to appear before the grab.
    QTest::qWait(400);
    save(&window, outDir, QStringLiteral("reader-highlight-sheet"));
    while (OverlayHandle *h = Overlay::of(&window)->topDialog()) h->close();

    // Each of these three loops clicks the centre of the first rectangle of the first matching
    // run: a footnote marker, then a highlight with a note, then an image. If no run matches, no
    // picture is written. All overlay dialogs are closed after each picture.
    for (int run = 0; run < viewer->model().runs().size(); ++run) {
      const PageRun &r = viewer->model().runs().at(run);
      if (r.kind == PageRun::Kind::Footnote) {
        const QRect at = viewer->textView()->runRects(run).value(0);
        QTest::mouseClick(viewer->textView()->viewport(), Qt::LeftButton, {}, at.center());
        QTest::qWait(200);
        save(&window, outDir, QStringLiteral("reader-footnote"));
        while (OverlayHandle *h = Overlay::of(&window)->topDialog()) h->close();
        break;
      }
    }
    for (int run = 0; run < viewer->model().runs().size(); ++run) {
      const PageRun &r = viewer->model().runs().at(run);
      // Runs outside any highlight have a negative range. A highlight qualifies only if its note
      // has text beyond whitespace.
      if (r.range >= 0 && !viewer->model().ranges().at(r.range).note.trimmed().isEmpty()) {
        const QRect at = viewer->textView()->runRects(run).value(0);
        QTest::mouseClick(viewer->textView()->viewport(), Qt::LeftButton, {}, at.center());
        QTest::qWait(100);
        save(&window, outDir, QStringLiteral("reader-highlight-dialog"));
        while (OverlayHandle *h = Overlay::of(&window)->topDialog()) h->close();
        // A note longer than the window.
        QString note;
        while (note.size() < 5000) note += QStringLiteral("یادداشتی بلند برای این تکه از کتاب ");
        // The long-note dialog keeps the clicked highlight's text but takes a note made by
        // repeating a phrase until it reaches at least 5000 characters.
        Overlay::of(&window)->showDialog(new HighlightDialog(viewer->model().ranges().at(r.range).highliteText, note));
        QTest::qWait(100);
        save(&window, outDir, QStringLiteral("reader-highlight-dialog-long-note"));
        while (OverlayHandle *h = Overlay::of(&window)->topDialog()) h->close();
        break;
      }
    }
    for (int run = 0; run < viewer->model().runs().size(); ++run) {
      if (viewer->model().runs().at(run).kind != PageRun::Kind::Image) continue;
      QTest::mouseClick(viewer->textView()->viewport(), Qt::LeftButton, {}, viewer->textView()->runRects(run).value(0).center());
      QTest::qWait(100);
      save(&window, outDir, QStringLiteral("reader-image-zoom"));
      while (OverlayHandle *h = Overlay::of(&window)->topDialog()) h->close();
      break;
    }
  }
  {
    // In English, and the sample renderer at the night colours of the samples.
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
    QWidget window;
    window.resize(1280, 800);
    auto *viewer = new HtmlViewer(&window);
    viewer->setGeometry(window.rect());
    window.show();
    // No selection controls are passed for the English page.
    viewer->setPage(page, settingsFor(kThemes[0]), &db, nullptr);
    save(&window, outDir, QStringLiteral("reader-page-day-desktop-en_US"));
    auto *sample = new SampleHtmlViewer(&window);
    sample->setGeometry(window.rect());
    sample->show();
    // The sample viewer is drawn over the same html, with white text on black, which differs from
    // the night entry in the theme table.
    sample->setPage(html, settingsFor({"night", QColor(0xFF000000), QColor(0xFFFFFFFF)}), QStringLiteral("12000000"), 7,
                    QStringLiteral("کتاب"), &db);
    save(&window, outDir, QStringLiteral("reader-sample-night"));
  }
  // Puts back the locale that was in use before the grabber.
  Localization::instance().setLocale(before);
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabReader, "reader")
