// Start-up: the window first, then the fonts and the theme, then the steps
// of AppWindow::start (book database, preferences, translations, root).
#include "my_app.h"
#include "routing/app_exit.h"

#include <QApplication>

int main(int argc, char **argv) {
  AppWindow::prepareProcess();
  QApplication app(argc, argv);
  AppWindow::configureApplication();

  AppWindow window;
  window.launch();
  const int code = QApplication::exec();
  AppExit::finish();
  return window.failed() ? 1 : code;
}
