// The peer of bench_startup: a bare Qt Widgets window in a program that
// links Qt Widgets and nothing else, reporting its first frame as the
// application's child does. Arguments: the window's width and height.
#include "first_frame_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
  const qint64 start = startupbench::startNs();
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  QWidget window;
  window.setObjectName(QStringLiteral("bare"));
  startupbench::FirstFrame watch({QStringLiteral("bare")}, start);
  app.installEventFilter(&watch);
  window.resize(args.value(1).toInt(), args.value(2).toInt());
  window.show();
  return QApplication::exec();
}
