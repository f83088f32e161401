// The community pages in the shell (desktop, tablet and mobile widths, in
// Persian and English): competitions, a competition's page (top and its
// blocks), news, questions and answers (topics and one topic opened) and
// the about page, with the demo account signed in.
#include "screens/screen_registry.h"

#include "core/localization.h"
#include "core/router.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/faq/faq_screen.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/picture_box.h"

#include <QAbstractScrollArea>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {
// One window width. The name goes into the suffix, and the height is always 800.
struct Form {
  const char *name;
  int width;
};
// Three widths for each of the two locales.
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// Until the page's body shows its data and the pictures in view settled.
void settle(QWidget *root, const char *bodyName) {
  // Waits up to 15 s for the named body and for the pictures in view.
  const bool ready = QTest::qWaitFor(
      [root, bodyName] {
        // A null bodyName skips the body check, so only the pictures decide.
        if (bodyName) {
          // The body is found by object name anywhere under root. A missing body, or any state but
          // "success", keeps waiting.
          QWidget *body = root->findChild<QWidget *>(QString::fromLatin1(bodyName));
          if (!body || body->property("state") != QStringLiteral("success")) return false;
        }
        // Only a visible box still in Loading holds the wait; boxes in any other state do not.
        for (PictureBox *box : root->findChildren<PictureBox *>())
          if (box->isVisible() && box->state() == PictureBox::State::Loading) return false;
        return true;
      },
      15000);
  if (!ready) qWarning() << "grabCommunity: a page did not settle; grabbing what is there";
  QTest::qWait(300);
}

// Scrolls the page's main scroll area by a part of its range.
void scrollPage(QWidget *root, const char *areaName, double part) {
  // If no scroll area has that name, nothing scrolls and the next grab shows the top.
  if (auto *area = root->findChild<QScrollArea *>(QString::fromLatin1(areaName))) {
    QScrollBar *bar = area->verticalScrollBar();
    // The value is part × maximum, truncated. For example, a maximum of 2000 with part 0.45 gives
    // 900.
    bar->setValue(int(bar->maximum() * part));
  }
}

void grabCommunity(const QString &outDir) {
  QDir().mkpath(outDir);
  int written = 0;
  LocalStore store;
  if (!store.listen()) {
    qWarning() << "grabCommunity: the local test store cannot listen:" << store.error();
    return;
  }
  // Set before any MyApp is built, so each app below uses the local store.
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  auto &prefs = SharedPreferencesManager::instance();
  const AppLocale before = Localization::instance().locale();
  // The earlier token and user are kept so they can be restored or removed at the end.
  const auto token = prefs.getString(QStringLiteral("token"));
  const auto user = prefs.getString(QStringLiteral("user"));
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store.fixture(QStringLiteral("user")).toObject())
                                                                .toJson(QJsonDocument::Compact)));
  // Its detail page is opened at every width and locale.
  const QString competition = QStringLiteral("/competitions/12-مسابقه-کتاب-خوانی-بهار");

  for (const AppLocale &loc : {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")},
                               AppLocale{QStringLiteral("en"), QStringLiteral("US")}}) {
    Localization::instance().setLocale(loc);
    // The "lang" preference follows the locale and is removed at the end rather than restored.
    prefs.setString(QStringLiteral("lang"), loc.language);
    for (const Form &form : kForms) {
      const QString suffix = QStringLiteral("-%1-%2.png").arg(QString::fromLatin1(form.name), loc.name());
      // suffix already ends in ".png", so names are passed in without an extension.
      auto save = [&](QWidget *w, const QString &name) {
        if (w->grab().save(QDir(outDir).filePath(name + suffix))) ++written;
      };
      MyApp app;
      app.resize(form.width, 800);
      app.show();
      // The start screen's own way to the home page comes first.
      if (!QTest::qWaitFor([&] { return app.router()->currentPath() == QLatin1String("/dashboard"); }, 10000))
        qWarning() << "grabCommunity: the home page did not open";
      // pushAndRemoveAll replaces the whole stack, so each page opens alone, not over the one
      // before.
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/competitions")));
      settle(&app, "competitionsBody");
      save(&app, QStringLiteral("competitions"));

      QCoro::waitFor(app.router()->pushAndRemoveAll(competition));
      settle(&app, "competitionDetailBody");
      save(&app, QStringLiteral("competition"));
      // 45% of the scroll range, then the full range, with a settle after each because scrolling
      // can bring new pictures into view.
      scrollPage(&app, "competitionDetailBody", 0.45);
      settle(&app, "competitionDetailBody");
      save(&app, QStringLiteral("competition-books"));
      scrollPage(&app, "competitionDetailBody", 1.0);
      settle(&app, "competitionDetailBody");
      save(&app, QStringLiteral("competition-winners"));

      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/news")));
      settle(&app, "newsBody");
      save(&app, QStringLiteral("news"));

      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/faq")));
      settle(&app, "faqBody");
      save(&app, QStringLiteral("faq"));
      // The first topic card found is clicked at (20, 20), then the first accordion header at (20,
      // 10). "faq-topic" is saved whenever a card was found, even if there was no header.
      if (auto *faq = app.findChild<FAQScreen *>()) {
        if (auto *card = faq->findChild<QWidget *>(QStringLiteral("faqTopic"))) {
          QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
          QTest::qWait(50);
          if (auto *section = faq->findChild<QWidget *>(QStringLiteral("accordionHeader"))) {
            QTest::mouseClick(section, Qt::LeftButton, {}, QPoint(20, 10));
            QTest::qWait(300);
          }
          save(&app, QStringLiteral("faq-topic"));
        }
      }

      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/aboutus")));
      // The about page is settled on its pictures only.
      settle(&app, nullptr);
      save(&app, QStringLiteral("aboutus"));
      // No settle after this scroll, only a 100 ms wait before the grab.
      scrollPage(&app, "aboutPage", 0.6);
      QTest::qWait(100);
      save(&app, QStringLiteral("aboutus-features"));
    }
  }

  Localization::instance().setLocale(before);
  if (token) prefs.setString(QStringLiteral("token"), *token);
  else prefs.remove(QStringLiteral("token"));
  if (user) prefs.setString(QStringLiteral("user"), *user);
  else prefs.remove(QStringLiteral("user"));
  // Removed whatever its value was before the grab.
  prefs.remove(QStringLiteral("lang"));
  qInfo().noquote() << written << "pictures of the community pages written to" << outDir;
}
}  // namespace

// Registers grabCommunity under the name "community".
LORVENDA_NAMED_SCREENS(grabCommunity, "community")
