// The dictionary and thesaurus sheets of the readers' word look-ups, with
// the local test store's stand-in services, in each width and locale.
#include "screens/screen_registry.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "local_store.h"
#include "screens/book_viewers/reader_chrome/word_lookups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

namespace {

// Points the dictionary and thesaurus services at the local test store. For each locale and width
// it opens three sheets, each in a fresh window: a dictionary look-up of the locale's word, a
// thesaurus look-up of the same word, and a thesaurus look-up of one fixed Persian word, saved as
// "empty". Before each grab, the wait polls the overlay's top dialog for at most 5 s until its
// message label or result list is visible, then allows 350 ms for the slide.
void waitShown(QWidget *window) {
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired()) {
    OverlayHandle *h = Overlay::of(window)->topDialog();
    QWidget *p = h ? h->panel() : nullptr;
    auto *m = p ? p->findChild<QLabel *>(QStringLiteral("lookupMessage")) : nullptr;
    auto *l = p ? p->findChild<QScrollArea *>(QStringLiteral("lookupList")) : nullptr;
    if ((m && m->isVisible()) || (l && l->isVisible())) break;
    // Runs events in 10 ms slices. When the deadline passes, the loop ends and the sheet is
    // grabbed as it is.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QTest::qWait(350);  // the sheet's slide
}

void grabLookups(const QString &outDir) {
  LocalStore store;
  if (!store.listen()) {
    qWarning() << "grabLookups: the local test store cannot listen:" << store.error();
    return;
  }
  qputenv("LORVENDA_DICTIONARY_URL", (store.baseUrl() + QStringLiteral("/dictionary")).toUtf8());
  qputenv("LORVENDA_THESAURUS_URL", (store.baseUrl() + QStringLiteral("/thesaurus")).toUtf8());
  qputenv("LORVENDA_DICTIONARY_TOKEN", LocalStore::dictionaryToken().toUtf8());
  const AppLocale before = Localization::instance().locale();
  const struct {
    const char *name;
    int width;
  } widths[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};
  const struct {
    AppLocale locale;
    const char *tag;
    const char *word;
  } locales[] = {{{QStringLiteral("fa"), QStringLiteral("IR")}, "fa_IR", "کتاب"},
                 {{QStringLiteral("en"), QStringLiteral("US")}, "en_US", "book"}};
  for (const auto &l : locales) {
    Localization::instance().setLocale(l.locale);
    for (const auto &w : widths) {
      for (int kind = 0; kind < 3; ++kind) {
        QWidget window;
        window.resize(w.width, 800);
        window.setStyleSheet(QStringLiteral("background:#f5e6c4;"));
        window.show();
        // Kind 2 uses the same Persian word in both locales.
        const QString word = kind == 2 ? QStringLiteral("ناشناخته") : QString::fromUtf8(l.word);
        if (kind == 0)
          word_lookups::showDictionaryBottomSheet(&window, word);
        else
          word_lookups::showEstelahBottomSheet(&window, word);
        waitShown(&window);
        const char *names[] = {"dictionary", "thesaurus", "empty"};
        // The file name carries the kind, the width name and the locale tag, for example
        // lookup-thesaurus-mobile-en_US.png.
        window.grab().save(QDir(outDir).filePath(
            QStringLiteral("lookup-%1-%2-%3.png").arg(QLatin1String(names[kind]), QLatin1String(w.name), QLatin1String(l.tag))));
      }
    }
  }
  // Only the locale is put back; the service variables keep pointing at the store.
  Localization::instance().setLocale(before);
}

}  // namespace

LORVENDA_SCREENS(grabLookups)
