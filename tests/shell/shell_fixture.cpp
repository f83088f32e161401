#include "shell_fixture.h"

#include "core/app_scope.h"
#include "my_app.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QJsonDocument>
#include <QVBoxLayout>

namespace shelltest {

// The object name "recorded:" plus the screen name lets a failing cast report which page it got.
RecordedScreen::RecordedScreen(const QString &screenName, const QVariantMap &arguments)
    : QLabel(screenName), screen(screenName), args(arguments) {
  setObjectName(QStringLiteral("recorded:") + screenName);
}

// Tests recognise this shell by its object name. The outlet is where pages of child routes are
// placed.
RecordedShell::RecordedShell() {
  setObjectName(QStringLiteral("recordedShell"));
  auto *box = new QVBoxLayout(this);
  box->addWidget(new RouterOutlet(this));
}

// Three builders. plain records no arguments. text records its one string under the given key.
// reader records filePath, bookId and data from ReaderArgs. Each casts to QWidget* so the lambda
// matches the factory's return type.
ScreenFactories recordingFactories() {
  auto plain = [](const char *name) {
    return [name] { return static_cast<QWidget *>(new RecordedScreen(QString::fromLatin1(name), {})); };
  };
  auto text = [](const char *name, const char *key) {
    return [name, key](const QString &v) {
      return static_cast<QWidget *>(new RecordedScreen(QString::fromLatin1(name), {{QString::fromLatin1(key), v}}));
    };
  };
  auto reader = [](const char *name) {
    return [name](const ReaderArgs &a) {
      return static_cast<QWidget *>(new RecordedScreen(
          QString::fromLatin1(name),
          {{QStringLiteral("filePath"), a.filePath}, {QStringLiteral("bookId"), a.bookId}, {QStringLiteral("data"), a.data}}));
    };
  };
  ScreenFactories f;
  // The shell has its own widget type, so tests check it by object name rather than as a
  // RecordedScreen.
  f.mainView = [] { return static_cast<QWidget *>(new RecordedShell); };
  f.epubViewer = reader("EpubViewerScreen");
  f.pdfViewer = reader("PDFViewer2Page");
  f.pdfViewer2 = reader("PDFViewerPage");
  f.txtViewer = reader("TextViewerScreen");
  f.sampleText = reader("SampleTextScreen");
  f.samplePdf = reader("SamplePDFViewerPage");
  f.sampleEpub = reader("SampleEpubScreen");
  f.initial = plain("InitialScreen");
  f.welcome = plain("WelcomeScreen");
  f.login = plain("LoginScreen");
  f.register_ = plain("RegisterScreen");
  // The cubit pointer is ignored, so the dashboard and library pages record no arguments.
  f.dashboard = [](DashboardCubit *) {
    return static_cast<QWidget *>(new RecordedScreen(QStringLiteral("DashboardScreen"), {}));
  };
  f.library = [](LibraryCubit *) { return static_cast<QWidget *>(new RecordedScreen(QStringLiteral("LibraryScreen"), {})); };
  f.profile = plain("ProfileScreen");
  f.categories = plain("CategoriesScreen");
  f.lorvendane = plain("LorvendaneScreen");
  f.competitions = plain("CompetitionsScreen");
  f.competitionDetail = text("CompetitionDetailScreen", "id");
  f.news = plain("NewsScreen");
  // isRTL is kept as a bool, so a test can compare it against true.
  f.aboutUs = [](bool isRTL) {
    return static_cast<QWidget *>(new RecordedScreen(QStringLiteral("AboutUsScreen"), {{QStringLiteral("isRTL"), isRTL}}));
  };
  f.faq = plain("FAQScreen");
  f.cart = plain("CartScreen");
  f.documentDetails = text("DocumentDetailsScreen", "id");
  f.sectionsDetails = text("SectionsDetailsScreen", "id");
  f.documentsList = text("DocumentsListScreen", "params");
  f.publishersList = text("PublishersListScreen", "params");
  f.authorsList = text("AuthorsListScreen", "params");
  f.producersList = text("ProducersListScreen", "params");
  f.staffsDetails = text("StaffsDetailsScreen", "id");
  f.showMore = [](const QString &id, const QString &staff) {
    return static_cast<QWidget *>(new RecordedScreen(QStringLiteral("ShowMoreScreen"),
                                                     {{QStringLiteral("id"), id}, {QStringLiteral("staff"), staff}}));
  };
  return f;
}

// The module binds into the injector before the router gets the table. The view is built only once
// the router has routes, and shown at 1280 by 800.
Frame::Frame(ScreenFactories factories) : injector(std::make_unique<Injector>()), router(std::make_unique<Router>()) {
  const AppModule module(std::move(factories));
  module.binds(*injector);
  router->setRoutes(module.routes());
  view = std::make_unique<RouterView>(router.get());
  view->resize(1280, 800);
  view->show();
}

// The view goes first, while the router it was built over still exists, then the router, then the
// injector.
Frame::~Frame() {
  view.reset();
  router.reset();
  injector.reset();
}

// Replaces the whole history with path. It runs the event loop until the router reports and
// returns its result.
bool Frame::go(const QString &path, const QVariantMap &args) {
  return QCoro::waitFor(router->pushAndRemoveAll(path, args));
}

// Adds path on top of the history and returns the router's result once the navigation has ended.
bool Frame::pushPath(const QString &path, const QVariantMap &args) {
  return QCoro::waitFor(router->push(path, args));
}

// Pages of child routes sit in the shell's outlet, and currentChild() returns them. Top-level
// pages have none, so the view's current page is returned.
QWidget *Frame::page() const {
  if (QWidget *child = view->currentChild()) return child;
  return view->currentPage();
}

}  // namespace shelltest
