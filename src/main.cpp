// Start-up: the window first, then the fonts and the theme, then the steps
// of AppWindow::start (book database, preferences, translations, root).
#include "core/fonts.h"
#include "my_app.h"
#include "routing/app_exit.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "services/book_import.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <unistd.h>

int main(int argc, char **argv) {
  // The embedded web view needs contexts shared before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The web engine refuses to start its sandbox as root; without this the
  // document page's video view would abort the whole program.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral(LORVENDA_VERSION));

  AppWindow window;
  window.resize(AppWindow::minimumWidth, AppWindow::minimumHeight);
  window.show();

  fonts::registerAll();
  lightTheme().applyTheme(app);

  window.start();  // runs on the event loop; a failing step shows its message
  const int code = QApplication::exec();
  bookimport::interruptAll();  // an import under way starts again at the book's next opening
  // A write started just before the window closed still reaches the disk.
  QCoro::waitFor(AppExit::settle());
  return window.failed() ? 1 : code;
}
