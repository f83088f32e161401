// Start-up: the window first, then the fonts and the theme, then the steps
// of AppWindow::start (book database, preferences, translations, root).
#include "my_app.h"
#include "routing/app_exit.h"
#include "services/book_import.h"

#include <QApplication>
#include <QCoro/QCoroTask>

int main(int argc, char **argv) {
  AppWindow::prepareProcess();
  QApplication app(argc, argv);
  AppWindow::configureApplication();

  AppWindow window;
  window.launch();
  const int code = QApplication::exec();
  bookimport::interruptAll();  // an import under way starts again at the book's next opening
  // A write started just before the window closed still reaches the disk.
  QCoro::waitFor(AppExit::settle());
  return window.failed() ? 1 : code;
}
