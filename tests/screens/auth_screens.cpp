// The login page (phone mode, user-name mode, code form, forgot-password
// dialog) and the register page (number and code forms) at the desktop,
// tablet and mobile widths in fa_IR and en_US, against the local test store.
#include "screens/screen_registry.h"

#include "core/app_scope.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/auth/auth_widgets.h"
#include "screens/auth/forgot_password_panel.h"
#include "screens/auth/cubit/auth_cubit.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/login_view.h"
#include "screens/auth/register_screen.h"

#include <QDebug>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// One layout width to render the screens at, with the name used in the picture's file name.
struct Form {
  const char *name;
  int width;
};
// Each screen is grabbed at all three widths in every locale.
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// Renders the widget to a PNG named after the screen, width and locale; only files that saved are
// added to written, so the final count reports what actually reached the disk.
void save(QWidget *w, const QString &outDir, const QString &name, QStringList &written) {
  const QString file = QDir(outDir).filePath(name + QStringLiteral(".png"));
  if (w->grab().save(file)) written << file;
}

void grabAuthScreens(const QString &outDir) {
  QStringList written;
  fonts::registerAll();
  LocalStore store;
  // Without a listening store the sign-in requests would have nowhere to go, so no picture is
  // taken.
  if (!store.listen()) {
    qWarning() << "grabAuthScreens: the local test store cannot listen:" << store.error();
    return;
  }
  // Sends the app's requests to the local store.
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  MyApp::provideStateHolders(AppScope::instance());
  // Kept so the locale can be restored after the loop.
  const AppLocale before = Localization::instance().locale();

  // Punjabi too: its script has the tallest lines of the eight.
  for (const AppLocale &loc : {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")},
                               AppLocale{QStringLiteral("en"), QStringLiteral("US")},
                               AppLocale{QStringLiteral("pa"), QStringLiteral("PA")}}) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      // A suffix made of the form's name and the locale's name, so every picture name is unique
      // per width and locale.
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(form.name), loc.name());
      // A new cubit for each form, shared by that form's login and register screens.
      AuthCubit cubit;
      {
        // Each screen lives in its own block, so it is destroyed before the next one is built.
        LoginScreen login(&cubit);
        login.resize(form.width, 800);
        login.show();
        QTest::qWait(200);
        save(&login, outDir, QStringLiteral("login-phone") + suffix, written);

        // Switches to user-name mode; the second toggle further down returns to phone mode before
        // the code request.
        login.toggleMode_();
        QTest::qWait(100);
        save(&login, outDir, QStringLiteral("login-username") + suffix, written);

        login.showForgotPasswordModal_();
        QTest::qWait(300);
        save(&login, outDir, QStringLiteral("login-forgot") + suffix, written);
        // Cancels the forgot-password panel so the code form is grabbed without it on top.
        if (login.forgotPanel()) login.forgotPanel()->cancelButton()->click();

        // The code form after a code request of the demo number.
        login.toggleMode_();
        login.view()->phoneField->lineEdit()->setText(QStringLiteral("09121234567"));
        login.submitLogin_();
        // Waits up to three seconds for the store's reply; after a timeout the picture is still
        // saved, showing whatever the form shows then.
        if (!QTest::qWaitFor([&] { return login.showCode(); }, 3000)) qWarning() << "grabAuthScreens: no code form";
        QTest::qWait(200);
        save(&login, outDir, QStringLiteral("login-code") + suffix, written);
      }
      {
        RegisterScreen reg(&cubit);
        reg.resize(form.width, 800);
        reg.show();
        QTest::qWait(200);
        save(&reg, outDir, QStringLiteral("register") + suffix, written);
        reg.parts().phoneField->lineEdit()->setText(QStringLiteral("09121234567"));
        reg.requestCode_();
        if (!QTest::qWaitFor([&] { return reg.showCode(); }, 3000)) qWarning() << "grabAuthScreens: no code form";
        QTest::qWait(200);
        save(&reg, outDir, QStringLiteral("register-code") + suffix, written);
      }
    }
  }
  // Puts back the locale that was active before the grabs.
  Localization::instance().setLocale(before);
  qInfo().noquote() << written.size() << "sign-in pictures written to" << outDir;
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabAuthScreens, "auth")
