#include "screens/auth/initial_screen.h"

#include "core/assets.h"
#include "core/injector.h"
#include "core/localization.h"
#include "core/router.h"
#include "screens/auth/welcome_widgets.h"
#include "screens/main_view/shell_widgets.h"
#include "services/auth_service.h"
#include "widgets/welcome_loading_animation.h"

#include <QPointer>
#include <QVBoxLayout>

InitialScreen::InitialScreen(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("initialScreen"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, shell::pageBackground);
  setPalette(pal);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(12, 12, 12, 12);
  // Once; with no router (the screen shown on its own) it goes nowhere.
  decide_();
  // Sent on already (the preferences answer at once): the router drops this
  // screen in the same pass, so its card would never be seen.
  if (!left_) box->addWidget(mainWidget_(), 0, Qt::AlignCenter);
}

QWidget *InitialScreen::mainWidget_() {
  auto *card = new BrandCard(24, this);
  card->setObjectName(QStringLiteral("splashCard"));
  // 992 x 544, smaller only when the window is.
  card->setPreferredSize(QSize(992, 544));
  card->setMinimumSize(300, 360);
  auto *col = new QVBoxLayout(card);
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(8);
  col->addStretch(1);
  col->addWidget(new FittedPicture(QString::fromLatin1(assets::mainIcon), QSizeF(300, 300), card), 10, Qt::AlignHCenter);
  QFont title = shell::font("yekan", 32);
  title.setWordSpacing(8);
  auto *text = new FittedText(loc::t("welcome_title"), title, Qt::white, card);
  text->setObjectName(QStringLiteral("welcomeTitle"));
  col->addWidget(text);
  auto *dots = new QWidget(card);
  dots->setFixedSize(100, 100);
  auto *dotsBox = new QVBoxLayout(dots);
  dotsBox->setContentsMargins(0, 0, 0, 0);
  dotsBox->addWidget(new WelcomeLoadingAnimation(Qt::white, 25, dots));
  col->addWidget(dots, 0, Qt::AlignHCenter);
  col->addStretch(1);
  return card;
}

void InitialScreen::decide_() {
  [](QPointer<InitialScreen> self) -> QCoro::Task<void> {
    const bool signedIn = co_await AuthService::checkWithInjected();
    if (!self) co_return;
    self->decided_ = true;
    Router *router = Router::instance();
    if (!router) co_return;
    self->left_ = true;
    router->pushAndRemoveAll(signedIn ? QStringLiteral("/dashboard") : QStringLiteral("/welcome"));
  }(this);
}
