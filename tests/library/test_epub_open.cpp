// A bought EPUB book as a reader meets it: the read button downloads it
// from the local test store, the route opens the EPUB reader at its stored
// chapter, chapters turn, a highlight is made, and the book opened again
// from its stored archive comes back at the chapter left with the highlight.
#include "common/test_registry.h"
#include "library/book_env.h"

#include "core/injector.h"
#include "core/router_view.h"
#include "routing/app_module.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "widgets/file_downloader.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using booktest::Environment;

class TestEpubOpen : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QVERIFY(env_.ok()); }
  void init() { env_.reset(); }

  void readTurnHighlightReopen() {
    const QString id = QStringLiteral("2003");
    QPointer<EpubViewerScreen> screen;
    ScreenFactories factories;
    factories.mainView = [] { return new QWidget; };
    factories.epubViewer = [&](const ReaderArgs &a) {
      screen = new EpubViewerScreen(a.filePath, a.bookId, a.data, &env_.db());
      return screen.data();
    };
    Injector injector;
    const AppModule module(factories);
    module.binds(injector);
    Router router;
    router.setRoutes(module.routes());
    RouterView view(&router);
    view.resize(1100, 760);
    view.show();
    QVERIFY(booktest::await(router.pushAndRemoveAll(QStringLiteral("/"))));

    const QVariantMap doc = env_.store().document(id).toVariantMap();
    auto *downloader = DynamicFileDownloader::forDocument(doc, false, new QPushButton(QStringLiteral("read")), false,
                                                          &env_.window());
    downloader->show();
    const auto read = [&] {
      QTest::mouseClick(qobject_cast<QPushButton *>(downloader->child()), Qt::LeftButton);
      return booktest::waitUntil(
          [&] { return screen && !screen->isLoading() && screen->book()->isComplete(); }, 20000);
    };

    // First opening: the first chapter, and the book's row is the download's.
    QVERIFY(read());
    QCOMPARE(router.currentPath(), QStringLiteral("/epubViewer"));
    QCOMPARE(screen->book()->chapterCount(), 5);
    QCOMPARE(screen->currentChapterIndex(), 0);
    QTest::mouseClick(screen->chrome()->bottomBar()->nextButton(), Qt::LeftButton);
    QTest::mouseClick(screen->chrome()->bottomBar()->nextButton(), Qt::LeftButton);
    QCOMPARE(screen->currentChapterIndex(), 2);

    // A highlight as the highlight sheet stores it on the chapter shown.
    CustomTextSelectionControls *toolbar = screen->chapterView()->viewer()->selectionToolbar();
    QVERIFY(toolbar);
    const QString text = toolbar->inputs().pageHtml.mid(0, 12);
    QVERIFY(booktest::await(env_.db().insertHighlightRange({doc.value("id").toString(), QStringLiteral("2"), 12, text,
                                                             QStringLiteral("note"), 2, 0}))
                .ok());
    toolbar->inputs().onHighlightSaved();
    QVERIFY(booktest::waitUntil([&] { return screen->chapterView()->viewer()->page().highlights.size() == 1; }));

    // Back: the reader closes at once; its synchronisation runs on.
    QTest::mouseClick(screen->chrome()->appBar()->actionButton(ReaderAction::Back), Qt::LeftButton);
    QCOMPARE(router.currentPath(), QStringLiteral("/"));
    QVERIFY(booktest::waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return screen.isNull();
    }));
    QVERIFY(booktest::waitUntil([] { return reader_sync::running() == 0; }, 20000));

    // Again from the stored archive: the third chapter, with its highlight.
    QVERIFY(read());
    QCOMPARE(env_.store().count("GET", QStringLiteral("/v2/documents/:id/download")), 1);
    QCOMPARE(screen->currentChapterIndex(), 2);
    QVERIFY(booktest::waitUntil([&] { return screen->chapterView()->viewer()->page().highlights.size() == 1; }));
    QCOMPARE(screen->chapterView()->viewer()->page().highlights.first().highliteText, text);
    QTest::mouseClick(screen->chrome()->appBar()->actionButton(ReaderAction::Back), Qt::LeftButton);
    QVERIFY(booktest::waitUntil([] { return reader_sync::running() == 0; }, 20000));
    delete downloader;
  }

private:
  Environment env_;
};

LORVENDA_TEST(TestEpubOpen)
#include "test_epub_open.moc"
