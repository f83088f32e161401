// From the document page to the reader, through the real route table: the
// read button of a bought book and the sample button download the archive,
// open it and push the reader route of the book's kind.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/injector.h"
#include "core/router.h"
#include "core/router_view.h"
#include "routing/app_module.h"
#include "routing/screen_factories.h"
#include "screens/book_details/document_details_screen.h"
#include "utils/viewer_arguments.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {
// The shell's place: only the outlet the child pages show in.
class BareShell final : public QWidget {
public:
  // The layout has zero margins and holds only a RouterOutlet, so the child pages fill the shell
  // with nothing drawn around them.
  BareShell() {
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new RouterOutlet(this));
  }
};
}  // namespace

class TestDocumentReading final : public QObject {
  Q_OBJECT
  QTemporaryDir root_;
  // Declared after root_, so it is destroyed before the temporary folders are removed;
  // cleanupTestCase resets it even earlier.
  std::unique_ptr<testenv::Environment> env_;
  // Name of the last reader factory that ran. Each row clears it first, so a value left by the row
  // before cannot satisfy that row's comparison.
  QString screen_;
  // Arguments the last reader factory received; the test reads bookId from them to check what the
  // tapped button handed to the reader.
  ReaderArgs built_;

  // Starts from the default factories and swaps out the main view and all six reader factories.
  // Each reader factory records its name and arguments and returns an empty widget, so the test
  // sees which reader route was built without opening a real reader.
  ScreenFactories factories() {
    // The name is a string literal, so the pointer captured by the inner lambda stays valid for as
    // long as the factory lives.
    auto reader = [this](const char *name) {
      return [this, name](const ReaderArgs &a) {
        screen_ = QString::fromLatin1(name);
        built_ = a;
        return new QWidget;
      };
    };
    ScreenFactories f = ScreenFactories::defaults();
    // The document page then shows in BareShell's bare outlet instead of the full main view.
    f.mainView = [] { return static_cast<QWidget *>(new BareShell); };
    f.txtViewer = reader("TextViewerScreen");
    f.pdfViewer = reader("PDFViewer2Page");
    f.epubViewer = reader("EpubViewerScreen");
    f.sampleText = reader("SampleTextScreen");
    f.samplePdf = reader("SamplePDFViewerPage");
    f.sampleEpub = reader("SampleEpubScreen");
    return f;
  }

private Q_SLOTS:
  // The environment variables are set before the environment is built, so anything it reads from
  // them while it is constructed points into this run's folders.
  void initTestCase() {
    // Archives, the book store and extracted files in folders of this run.
    QDir().mkpath(root_.filePath(QStringLiteral("data")));
    QDir().mkpath(root_.filePath(QStringLiteral("tmp")));
    qputenv("LORVENDA_DATA_DIR", root_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("TMPDIR", root_.filePath(QStringLiteral("tmp")).toUtf8());
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
    // Signs in once for all rows, before any document page is opened.
    env_->signIn();
  }
  void cleanupTestCase() { env_.reset(); }

  // Each row gives the document slug to open, the objectName of the button to tap, the exact
  // download path expected, the route and recorder name expected, and the bookId the reader must
  // get. The sample row expects "4002000000" rather than "4002".
  void buttonsOpenTheirReaders_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("bookId");
    QTest::newRow("bought text book") << "4001-باغ-های-روشن" << "viewBookButton" << "/v2/documents/4001/download"
                                      << "/txtViewer" << "TextViewerScreen" << "4001";
    QTest::newRow("sample of a PDF") << "4002-راهنمای-باغبانی-شهری" << "sampleButton"
                                     << "/v2/documents/4002/download/sample/zip" << "/pdfViewer/sample"
                                     << "SamplePDFViewerPage" << "4002000000";
  }
  void buttonsOpenTheirReaders() {
    QFETCH(QString, document);
    QFETCH(QString, button);
    QFETCH(QString, request);
    QFETCH(QString, route);
    QFETCH(QString, screen);
    QFETCH(QString, bookId);
    // Cleared so only a factory that runs during this row can match the screen column.
    screen_.clear();
    // Each row builds a fresh injector, module and router, so no route or binding from one row
    // carries over into the next.
    Injector injector;
    const AppModule module(factories());
    module.binds(injector);
    Router router;
    router.setRoutes(module.routes());
    RouterView view(&router);
    view.resize(1280, 800);
    view.show();
    // pushAndRemoveAll gives an awaitable, and QCoro::waitFor blocks on it here; the test fails
    // unless the result is true.
    QVERIFY(QCoro::waitFor(router.pushAndRemoveAll(QStringLiteral("/document/") + document)));
    auto *page = view.findChild<DocumentDetailsScreen *>();
    QVERIFY(page);
    // The button is looked for only once the page reports its "success" state.
    QVERIFY(commercetest::waitForState(page, "success"));
    QAbstractButton *tap = nullptr;
    // The lookup is retried because the button may appear or become visible later. The assignment
    // inside the condition keeps the pointer that was found for the click.
    QTRY_VERIFY((tap = page->findChild<QAbstractButton *>(button)) && tap->isVisible());
    QTest::mouseClick(tap, Qt::LeftButton);
    // The longer timeout covers downloading and opening the archive, which happen before the route
    // is pushed.
    QTRY_VERIFY_WITH_TIMEOUT(router.currentPath() == route, 20000);
    QTRY_COMPARE(screen_, screen);
    QCOMPARE(built_.bookId, bookId);
    // The two counts added together must equal exactly one. A tap may not fetch both the book and
    // the sample, and may not fetch either one twice.
    QCOMPARE(env_->store().requestsTo("GET", QStringLiteral("/v2/documents/:id/download")).size() +
                 env_->store().requestsTo("GET", QStringLiteral("/v2/documents/:id/download/sample/zip")).size(),
             1);
    // The counts above match any id, so this loop checks that the exact path from the row was
    // requested.
    bool sent = false;
    for (const StoreRequest &r : env_->store().requests()) sent = sent || r.path == request;
    QVERIFY(sent);
    // Cleared so the next row's count starts from zero.
    env_->store().clearRequests();
  }
};

LORVENDA_TEST(TestDocumentReading)
#include "test_document_reading.moc"
