/*
 * Builds the route table and the injector bindings from one ScreenFactories set. Every route's
 * builder is a lambda that checks its inputs (the path parameter, the argument map and the factory
 * itself) and returns HandlerScreen when a required text is missing, or nullptr for an unset plain
 * factory or a missing injector. routes() yields the guarded shell "/" with its children, the
 * seven guarded reader routes and four start and sign-in routes without guards. The dashboard and
 * library builders fetch their cubits through Injector::instance() at visit time, so they depend
 * on the bindings binds() registers.
 */
#include "routing/app_module.h"

#include "core/injector.h"
#include "routing/app_exit.h"
#include "screens/dashboard/cubit/dashboard_cubit.h"
#include "screens/dashboard/handler_screen.h"
#include "screens/library/cubit/library_cubit.h"
#include "services/auth_guard.h"
#include "services/auth_service.h"

#include <QMetaType>
#include <QWidget>
#include <memory>

namespace {
using Builder = Route::Builder;
constexpr auto kSlide = RouteTransition::LeftToRight;
constexpr auto kPlain = RouteTransition::Default;

// The guards default to none; the last member is left empty here, and defineWindowsRoutes_ sets
// the shell's children on the returned value.
Route route(const char *path, Builder builder, std::optional<RouteTransition> transition,
            QList<RouteGuard> guards = {}) {
  return Route{QString::fromLatin1(path), std::move(builder), std::move(guards), transition, {}};
}

QWidget *handler() { return new HandlerScreen; }

// A builder that needs one path parameter: without it, HandlerScreen.
Builder withParam(const char *name, ScreenFactories::WithText factory) {
  // The name pointer is captured as it is, not copied into a QString, so it has to outlive the
  // builder; every caller passes a string literal. Example: "/competitions/:id" with an empty id,
  // or with no competitionDetail factory, gives HandlerScreen and the factory is not called.
  return [name, factory](const RouteContext &ctx) -> QWidget * {
    const QString value = ctx.param(QString::fromLatin1(name));
    if (value.isEmpty() || !factory) return handler();
    return factory(value);
  };
}

Builder plain(ScreenFactories::Plain factory) {
  // Unlike withParam, an unset factory yields nullptr rather than HandlerScreen.
  return [factory](const RouteContext &) -> QWidget * { return factory ? factory() : nullptr; };
}

// Only a QString variant counts: a number stored under bookId is rejected even though it would
// convert to text.
bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }

// The reader routes read their argument map; a call without the texts they
// need gets HandlerScreen, which leads on to the home page.
Builder readerRoute(ScreenFactories::Reader factory, bool needsFile) {
  // bookId must be text on every reader route; filePath only when needsFile is set, which
  // txtViewer and its sample leave false. Example: bookId "42" with no filePath builds ReaderArgs
  // with an empty filePath for txtViewer, but gives HandlerScreen for epubViewer.
  return [factory, needsFile](const RouteContext &ctx) -> QWidget * {
    const QVariant file = ctx.args.value(QStringLiteral("filePath"));
    const QVariant book = ctx.args.value(QStringLiteral("bookId"));
    if (!factory || !isText(book) || (needsFile && !isText(file))) return handler();
    ReaderArgs a;
    a.filePath = isText(file) ? file.toString() : QString();
    a.bookId = book.toString();
    a.data = ctx.args.value(QStringLiteral("data")).toMap();
    return factory(a);
  };
}

// "/update" and "/exit": end the process once pending writes are safe.
QWidget *exitPage(const RouteContext &) {
  // exitApp is started, not awaited: the builder returns an empty named page at once while pending
  // writes settle. A later visit to "/update" or "/exit" in that time does nothing more, as
  // exitApp returns early once exiting.
  AppExit::exitApp(0);
  auto *w = new QWidget;
  w->setObjectName(QStringLiteral("exitPage"));
  return w;
}
}  // namespace

AppModule::AppModule(ScreenFactories factories) : factories_(std::move(factories)) {}

void AppModule::binds(Injector &injector) const {
  injector.bindSingleton<AuthService>([] { return std::make_unique<AuthService>(); });
  injector.bindLazySingleton<DashboardCubit>([] { return std::make_unique<DashboardCubit>(); });
  injector.bindLazySingleton<LibraryCubit>([] { return std::make_unique<LibraryCubit>(); });
}

QList<Route> AppModule::routes() const {
  QList<Route> list;
  defineWindowsRoutes_(list);
  return list;
}

std::vector<Route> AppModule::shellChildren_() const {
  // Each builder holds its own copy of its factory, through plain, withParam or an init-capture,
  // so the routes do not refer back to this AppModule.
  const ScreenFactories &f = factories_;
  std::vector<Route> c;
  c.push_back(route("/handler", [](const RouteContext &) { return handler(); }, kPlain));
  // The injector's one DashboardCubit (made, and loading, at the first
  // visit) for every visit, and its one LibraryCubit; the screens do not
  // own them.
  c.push_back(route("/dashboard", [dashboard = f.dashboard](const RouteContext &) -> QWidget * {
                      // The injector is looked up on each visit rather than captured; with no
                      // injector or no factory the page is nullptr.
                      Injector *injector = Injector::instance();
                      if (!dashboard || !injector) return nullptr;
                      return dashboard(injector->get<DashboardCubit>());
                    }, kSlide));
  c.push_back(route("/library", [library = f.library](const RouteContext &) -> QWidget * {
                      Injector *injector = Injector::instance();
                      if (!library || !injector) return nullptr;
                      return library(injector->get<LibraryCubit>());
                    }, kSlide));
  c.push_back(route("/profile", plain(f.profile), kSlide));
  c.push_back(route("/categories", plain(f.categories), kSlide));
  c.push_back(route("/lorvendane", plain(f.lorvendane), kSlide));
  c.push_back(route("/competitions", plain(f.competitions), kSlide));
  c.push_back(route("/competitions/:id", withParam("id", f.competitionDetail), kSlide));
  c.push_back(route("/news", plain(f.news), kSlide));
  c.push_back(route("/aboutus", [aboutUs = f.aboutUs](const RouteContext &) -> QWidget * {
                      // The flag is always true here; the default aboutUs factory ignores it.
                      return aboutUs ? aboutUs(true) : nullptr;
                    }, kSlide));
  c.push_back(route("/faq", plain(f.faq), kSlide));
  c.push_back(route("/cart", plain(f.cart), kSlide));
  c.push_back(route("/document/:id", withParam("id", f.documentDetails), kSlide));
  // Five paths share one factory; the screen gets only the id, not which path matched.
  for (const char *p : {"/tags/:id", "/languages/:id", "/categories/:id", "/category/:id", "/groups/:id"})
    c.push_back(route(p, withParam("id", f.sectionsDetails), kSlide));
  c.push_back(route("/document/all/:params", withParam("params", f.documentsList), kSlide));
  c.push_back(route("/publishers/all/:params", withParam("params", f.publishersList), kSlide));
  c.push_back(route("/authors/all/:params", withParam("params", f.authorsList), kSlide));
  c.push_back(route("/producers/all/:params", withParam("params", f.producersList), kSlide));
  for (const char *p : {"/publishers/:id", "/publisher/:id", "/producers/:id", "/producer/:id", "/authors/:id",
                        "/author/:id"})
    c.push_back(route(p, withParam("id", f.staffsDetails), kSlide));
  c.push_back(route("/show-more/:staff/:id", [showMore = f.showMore](const RouteContext &ctx) -> QWidget * {
                      const QString id = ctx.param(QStringLiteral("id"));
                      // Only id is required; an empty staff still builds the screen. The factory
                      // takes id first, the reverse of the path's order.
                      if (id.isEmpty() || !showMore) return handler();
                      return showMore(id, ctx.param(QStringLiteral("staff")));
                    }, kSlide));
  c.push_back(route("/update", exitPage, kPlain));
  c.push_back(route("/exit", exitPage, kPlain));
  return c;
}

void AppModule::defineWindowsRoutes_(QList<Route> &routes) const {
  const ScreenFactories &f = factories_;
  // One guard list for "/" and the reader routes; the shell's children get no guards of their own,
  // and neither do the last four routes.
  const QList<RouteGuard> guarded{AuthGuard::guard()};

  Route shell = route("/", plain(f.mainView), kPlain, guarded);
  shell.children = shellChildren_();
  routes << shell;
  routes << route("/epubViewer", readerRoute(f.epubViewer, true), kPlain, guarded);
  routes << route("/pdfViewer", readerRoute(f.pdfViewer, true), kPlain, guarded);
  routes << route("/pdfViewer2", readerRoute(f.pdfViewer2, true), kPlain, guarded);
  routes << route("/txtViewer", readerRoute(f.txtViewer, false), kPlain, guarded);
  routes << route("/txtViewer/sample", readerRoute(f.sampleText, false), kPlain, guarded);
  routes << route("/pdfViewer/sample", readerRoute(f.samplePdf, true), kPlain, guarded);
  routes << route("/epubViewer/sample", readerRoute(f.sampleEpub, true), kPlain, guarded);
  // One start screen per run: the route is the first and only way to it.
  routes << route("/initialRoute", plain(f.initial), kSlide);
  routes << route("/welcome", plain(f.welcome), kSlide);
  routes << route("/login", plain(f.login), kSlide);
  routes << route("/register", plain(f.register_), kSlide);
}
