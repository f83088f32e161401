// Renders every registered screen offscreen against the local test store:
// one PNG per screen, width form and locale.
#include "local_store.h"
#include "screens/screen_registry.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "utils/shared_preferences_manager.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

std::vector<screens::Entry> &screens::entries() {
  static std::vector<Entry> list;
  return list;
}

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LORVENDA_NO_KEYRING", "1");
  qputenv("LORVENDA_NO_ANIMATIONS", "1");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
  const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QDir().mkpath(out);

  LocalStore store;
  if (!store.listen()) {
    std::fprintf(stderr, "cannot start the local test store: %s\n", qPrintable(store.error()));
    return 1;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  QTemporaryDir data;
  qputenv("LORVENDA_DATA_DIR", data.path().toUtf8());
  fonts::registerAll();
  QCoro::waitFor(SharedPreferencesManager::instance().init(data.path()));

  struct Form {
    const char *name;
    int width;
  };
  const Form forms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};
  const AppLocale locales[] = {{QStringLiteral("fa"), QStringLiteral("IR")},
                               {QStringLiteral("en"), QStringLiteral("US")}};
  int written = 0;
  for (const auto &loc : locales) {
    if (!Localization::instance().setLocale(loc)) {
      std::fprintf(stderr, "cannot load %s\n", qPrintable(loc.name()));
      return 1;
    }
    for (auto &entry : screens::entries()) {
      if (!only.isEmpty() && !entry.name.contains(only)) continue;
      for (const auto &form : forms) {
        screens::Context ctx{&store, data.path()};
        std::unique_ptr<QWidget> w(entry.make(ctx));
        if (!w) continue;
        w->resize(form.width, 800);
        w->show();
        QTest::qWait(entry.settleMs);
        const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(out, entry.name, QString::fromLatin1(form.name), loc.name());
        if (!w->grab().save(file)) {
          std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
          return 1;
        }
        ++written;
      }
    }
  }
  std::printf("%d screens written to %s\n", written, qPrintable(out));
  return 0;
}
