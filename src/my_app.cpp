#include "my_app.h"

#include "core/app_scope.h"
#include "core/assets.h"
#include "core/fonts.h"
#include "core/injector.h"
#include "core/localization.h"
#include "core/pdf_engine.h"
#include "core/router.h"
#include "core/router_view.h"
#include "routing/app_module.h"
#include "screens/auth/cubit/auth_cubit.h"
#include "screens/auth/welcome_widgets.h"
#include "screens/authors_list/cubit/authors_list_cubit.h"
#include "screens/cart/cubit/add_to_cart_cubit.h"
#include "screens/cart/cubit/cart_cubit.h"
#include "screens/categories/cubit/categories_cubit.h"
#include "screens/dashboard/cubit/dashboard_cubit.h"
#include "screens/documents_list/cubit/documents_list_cubit.h"
#include "screens/faq/cubit/faq_cubit.h"
#include "screens/gift_card/cubit/gift_card_cubit.h"
#include "screens/library/cubit/library_cubit.h"
#include "screens/lorvendane/cubit/lorvendane_cubit.h"
#include "screens/main_view/cubit/language_cubit.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "screens/producers_list/cubit/producers_list_cubit.h"
#include "screens/profile/cubit/profile_cubit.h"
#include "screens/publisher_list/cubit/publishers_list_cubit.h"
#include "screens/section_details/cubit/section_details_cubit.h"
#include "screens/show_more/cubit/show_more_cubit.h"
#include "screens/staff_details/cubit/staff_details_cubit.h"
#include "services/auth_service.h"
#include "services/book_database.h"
#include "services/book_import.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/key_activation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// ---------------------------------------------------------------- root

MyApp::MyApp(ScreenFactories factories, QWidget *parent)
    : QWidget(parent), injector_(std::make_unique<Injector>()) {
  setObjectName(QStringLiteral("myApp"));
  if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(new keys::EnterPressesButtons(this));
  provideStateHolders(AppScope::instance());
  // The root rebuilds on the theme, so its holder is made at once.
  if (auto *theme = AppScope::instance().get<ThemeCubit>()) theme->listen([this](const AppTheme &) { applyTheme_(); }, this);
  applyTheme_();

  const AppModule module(std::move(factories));
  module.binds(*injector_);  // AuthService is made here
  router_ = new Router(this);
  router_->setRoutes(module.routes());
  router_->setInitialRoute(QString::fromLatin1(initialRoute));

  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  view_ = new RouterView(router_, this);
  box->addWidget(view_);
  router_->start();
}

MyApp::~MyApp() {
  // Pages first: they may still look at the router and the injector.
  delete view_;
  delete router_;
  injector_.reset();
}

void MyApp::provideStateHolders(AppScope &scope) {
  static bool provided = false;
  if (provided) return;
  provided = true;
  // In this order; each holder joins here as its issue lands.
  scope.registerFactory<ThemeCubit>([] { return std::make_unique<ThemeCubit>(); });
  scope.registerFactory<LanguageCubit>([] { return std::make_unique<LanguageCubit>(); });
  scope.registerFactory<AuthCubit>([] { return std::make_unique<AuthCubit>(); });
  scope.registerFactory<DashboardCubit>([] { return std::make_unique<DashboardCubit>(); });
  scope.registerFactory<GiftCardCubit>([] { return std::make_unique<GiftCardCubit>(); });
  scope.registerFactory<AddToCartCubit>([] { return std::make_unique<AddToCartCubit>(); });
  scope.registerFactory<LorvendaneCubit>([] { return std::make_unique<LorvendaneCubit>(); });
  scope.registerFactory<CategoriesCubit>([] { return std::make_unique<CategoriesCubit>(); });
  scope.registerFactory<SectionDetailsCubit>([] { return std::make_unique<SectionDetailsCubit>(); });
  scope.registerFactory<StaffDetailsCubit>([] { return std::make_unique<StaffDetailsCubit>(); });
  scope.registerFactory<LibraryCubit>([] { return std::make_unique<LibraryCubit>(); });
  scope.registerFactory<FAQCubit>([] { return std::make_unique<FAQCubit>(); });
  scope.registerFactory<DocumentsListCubit>([] { return std::make_unique<DocumentsListCubit>(); });
  scope.registerFactory<ShowMoreCubit>([] { return std::make_unique<ShowMoreCubit>(); });
  scope.registerFactory<ProfileCubit>([] { return std::make_unique<ProfileCubit>(); });
  scope.registerFactory<PublishersListCubit>([] { return std::make_unique<PublishersListCubit>(); });
  scope.registerFactory<AuthorsListCubit>([] { return std::make_unique<AuthorsListCubit>(); });
  scope.registerFactory<ProducersListCubit>([] { return std::make_unique<ProducersListCubit>(); });
  scope.registerFactory<CartCubit>([] { return std::make_unique<CartCubit>(); });
}

void MyApp::applyTheme_() {
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  auto *theme = AppScope::instance().get<ThemeCubit>();
  if (app && theme) theme->state().applyTheme(*app);
}

// ---------------------------------------------------------------- window

void AppWindow::prepareProcess() {
  // Everything the application writes (database, archives, covers, extracted
  // books) is the user's alone.
  ::umask(S_IRWXG | S_IRWXO);
  // Read while the application object is made: the first screen's text needs it.
  fonts::readSystemConfigAhead();
  // The embedded web view needs contexts shared before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The web engine refuses to start its sandbox as root; without this the
  // document page's video view would abort the whole program.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void AppWindow::launch() {
  resize(minimumWidth, minimumHeight);
  // The window shows with its first screen, so that screen is its first
  // frame; a keyring slow to answer shows it empty meanwhile.
  QTimer::singleShot(kShowAtLatestMs, this, [this] {
    if (!isVisible()) show();
  });
  // The icon of the first screens decodes on a worker meanwhile.
  FittedPicture::prefetch(QString::fromLatin1(assets::mainIcon));
  start();  // runs on the event loop; a failing step shows its message
}

void AppWindow::afterFirstFrame(std::function<void()> work) {
  if (firstFrameDone_) {
    QTimer::singleShot(0, this, std::move(work));
    return;
  }
  afterFirstFrame_.push_back(std::move(work));
  // A window that is never drawn (hidden, or on no screen) still gets it done.
  QTimer::singleShot(kAfterFirstFrameAtLatestMs, this, [this] { runAfterFirstFrame_(); });
}

void AppWindow::runAfterFirstFrame_() {
  // Placed by now: a window made anew keeps this place (the first video view
  // makes the window anew, and window managers centre a new one).
  if (!firstFrameDone_ && isVisible()) setAttribute(Qt::WA_Moved);
  firstFrameDone_ = true;
  std::vector<std::function<void()>> work;
  work.swap(afterFirstFrame_);
  for (auto &w : work) w();
}

void AppWindow::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
  // The window is drawn before what it holds, in the same pass: the work
  // waits for the next turn of the loop, after the frame went out.
  if (!firstFramePainted_) {
    firstFramePainted_ = true;
    QTimer::singleShot(0, this, [this] { runAfterFirstFrame_(); });
  }
}

void AppWindow::configureApplication() {
  QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
  QCoreApplication::setApplicationVersion(QStringLiteral(LORVENDA_VERSION));
}

AppWindow::AppWindow(QWidget *parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("appWindow"));
  setWindowTitle(QString::fromLatin1(title));
  setMinimumSize(minimumWidth, minimumHeight);
  stack_->setContentsMargins(0, 0, 0, 0);
}

QCoro::Task<void> AppWindow::start() {
  QPointer<AppWindow> self(this);
  // What an import of a run that was killed left in the temporary folder
  // goes on a worker; an import started meanwhile waits for it.
  bookimport::removeStaleStagingsInBackground();
  // The book database is made and opened once for the whole run, on its
  // worker thread. Its opening is the worker's first job and every later call
  // queues behind it, so nothing reads the store before it is open; the
  // first screen is built and drawn meanwhile.
  QCoro::Task<BookDatabase *> opening = BookDatabase::getInstance();
  auto &prefs = SharedPreferencesManager::instance();
  prefs.load();
  // A store that was there but could not be read must not be overwritten.
  if (!prefs.lastError().isEmpty() || !QFileInfo(QFileInfo(prefs.filePath()).absolutePath()).isDir()) {
    showFailure(QStringLiteral("The preferences cannot be opened: %1")
                    .arg(prefs.lastError().isEmpty() ? QStringLiteral("no data folder") : prefs.lastError()));
    co_return;
  }
  // The keyring holds the token. The first screen waits for it only when its
  // choice depends on the answer; otherwise it is asked once that screen is up.
  if (AuthService::answerWaitsForKeyring()) {
    co_await prefs.readToken();
    if (!self) co_return;
  } else {
    afterFirstFrame([] { SharedPreferencesManager::instance().readToken(); });
  }

  if (!Localization::instance().init()) {
    showFailure(Localization::instance().error());
    co_return;
  }
  // The faces the first screen draws with; the other interface faces follow
  // its frame, and the readers' book faces wait for the first reader.
  fonts::registerStartFaces(Localization::instance().locale().language);
  afterFirstFrame([] { fonts::registerInterfaceFaces(); });
  // The PDF engine's libraries load on its own thread once the first screen
  // is up, so that the first book opened does not wait for them.
  afterFirstFrame([] { PdfEngine::shared().loadModuleAhead(); });
  if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) lightTheme().applyTheme(*app);

  co_await BookDatabase::getInstance();  // the same instance, still opening: nothing more is opened
  if (!self) co_return;
  root_ = new MyApp(ScreenFactories::defaults(), this);
  stack_->addWidget(root_);
  stack_->setCurrentWidget(root_);
  show();

  BookDatabase *db = co_await opening;
  if (!self) co_return;
  if (!db || !db->isOpen()) {
    // The screens go with the root: none of them can work without the store.
    if (MyApp *root = root_) {
      root_ = nullptr;
      root->hide();
      root->deleteLater();
    }
    showFailure(QStringLiteral("The book database cannot be opened (%1).")
                    .arg(db ? QDir::toNativeSeparators(db->filePath()) : QStringLiteral("no database")));
  }
}

void AppWindow::showFailure(const QString &message) {
  failed_ = true;
  failure_ = message;
  qWarning().noquote() << "Start-up failed:" << message;
  fonts::registerInterfaceFaces();
  auto *page = new QWidget(this);
  page->setObjectName(QStringLiteral("startupError"));
  auto *col = new QVBoxLayout(page);
  col->setContentsMargins(40, 40, 40, 40);
  col->setSpacing(16);
  col->addStretch(1);
  QFont titleFont(fonts::family(QStringLiteral("sans")));
  titleFont.setPixelSize(22);
  titleFont.setBold(true);
  // The translations may be what failed: the text stands in both languages,
  // each line in its own direction whatever the interface's.
  auto *titles = new QVBoxLayout;
  titles->setSpacing(4);
  const std::pair<QString, Qt::LayoutDirection> lines[] = {
      {QStringLiteral("لورندا نمی‌تواند اجرا شود."), Qt::RightToLeft},
      {QStringLiteral("Lorvenda cannot start."), Qt::LeftToRight}};
  for (const auto &[text, direction] : lines) {
    // A label draws in the application's direction whatever its own; marks
    // of the line's direction at both ends keep its full stop in place.
    const QChar mark(direction == Qt::RightToLeft ? 0x200F : 0x200E);
    auto *title = new QLabel(mark + text + mark, page);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setLayoutDirection(direction);
    titles->addWidget(title);
  }
  col->addLayout(titles);
  auto *detail = new QLabel(message, page);
  detail->setObjectName(QStringLiteral("startupErrorMessage"));
  detail->setWordWrap(true);
  detail->setAlignment(Qt::AlignCenter);
  detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col->addWidget(detail);
  auto *close = new QPushButton(QStringLiteral("بستن / Close"), page);
  close->setObjectName(QStringLiteral("startupErrorClose"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  col->addWidget(close, 0, Qt::AlignHCenter);
  col->addStretch(1);
  stack_->addWidget(page);
  stack_->setCurrentWidget(page);
  show();
}
