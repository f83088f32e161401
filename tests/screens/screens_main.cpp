// Renders every registered screen offscreen against the local test store.
// Usage: lorvenda-screens [OUT_DIR]
#include "screens/screen_registry.h"

#include "core/fonts.h"
#include "core/router_view.h"
#include "my_app.h"
#include "utils/shared_preferences_manager.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

// A function-local static is built on first use, so a Registrar in any file can add to the list
// during static initialisation, whatever order the files initialise in.
std::vector<screens::Grabber> &screens::grabbers() {
  static std::vector<Grabber> list;
  return list;
}

std::vector<QString> &screens::grabberNames() {
  static std::vector<QString> names;
  return names;
}

int main(int argc, char **argv) {
  // These are set before the QApplication exists, so the offscreen platform is picked when it
  // starts.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LORVENDA_NO_KEYRING", "1");
  qputenv("LORVENDA_NO_ANIMATIONS", "1");
  // As the application starts: the document page's video view needs it.
  AppWindow::prepareProcess();
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
  QDir().mkpath(out);
  QTemporaryDir data;
  qputenv("LORVENDA_DATA_DIR", data.path().toUtf8());
  fonts::registerAll();
  RouterView::setAnimationsEnabled(false);
  QCoro::waitFor(SharedPreferencesManager::instance().init(data.path()));
  // An empty filter runs every grabber. Otherwise a name must match exactly, so grabbers
  // registered without a name run only when no filter is set.
  const QString only = qEnvironmentVariable("LORVENDA_SCREENS_ONLY");
  for (std::size_t i = 0; i < screens::grabbers().size(); ++i)
    if (only.isEmpty() || screens::grabberNames().at(i) == only) screens::grabbers().at(i)(out);
  const int count = QDir(out).entryList({QStringLiteral("*.png")}).size();
  std::printf("%d pictures in %s\n", count, qPrintable(QDir(out).absolutePath()));
  // The exit code is 1 when the folder holds no pictures. Pictures left there by earlier runs also
  // count.
  return count > 0 ? 0 : 1;
}
