// The document page in the shell at desktop, tablet and mobile widths in
// Persian and English: a bought book with a video, a book on sale, a free
// one and a discounted one with a video; the bought book also whole (its
// full scroll height), with the comments tab and with the contents open.
#include "screens/screen_registry.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/router.h"
#include "core/router_view.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/book_details/detail_tabs.h"
#include "screens/book_details/document_details_screen.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/accordion.h"
#include "widgets/responsive.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One window width. The name goes into the suffix, and the height is always 800.
struct Form {
  const char *name;
  int width;
};
// Each width is grabbed in both locales with a new MyApp.
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// A document to open: name goes into the file name, webId is appended to "/document/".
struct Doc {
  const char *name;
  const char *webId;
};
// Opened in this order. Only "bought" gets the full-height and comments grabs.
constexpr Doc kDocs[] = {{"bought", "4001-باغ-های-روشن"},
                         {"for-sale", "4002-راهنمای-باغبانی-شهری"},
                         {"free", "4003-قصه-های-شب-یلدا"},
                         {"discounted-video", "4004-تاریخ-جاده-ابریشم"}};

// Until the page shows its document, its related books and its cover.
void settle(QWidget *root) {
  // Waits up to 15 s. The body must report "success", no "relatedSlot" may be in phase "loading",
  // and every "documentCover" must have "loaded" true.
  const bool ready = QTest::qWaitFor(
      [root] {
        auto *page = root->findChild<DocumentDetailsScreen *>();
        if (!page || !page->body() || page->body()->property("state") != QStringLiteral("success")) return false;
        for (QWidget *slot : page->findChildren<QWidget *>(QStringLiteral("relatedSlot")))
          if (slot->property("phase") == QStringLiteral("loading")) return false;
        // A cover without a "loaded" property reads as false and keeps the wait going until the
        // timeout.
        for (QWidget *cover : page->findChildren<QWidget *>(QStringLiteral("documentCover")))
          if (!cover->property("loaded").toBool()) return false;
        return true;
      },
      15000);
  // On timeout it still grabs what is shown.
  if (!ready) qWarning() << "grabDocument: the page did not settle; grabbing what is there";
  QTest::qWait(700);  // carousel covers
}

// Returns null if the page or its "documentScroll" area is absent, and every caller checks for
// that.
QScrollArea *pageScroll(QWidget *root) {
  auto *page = root->findChild<DocumentDetailsScreen *>();
  return page ? page->findChild<QScrollArea *>(QStringLiteral("documentScroll")) : nullptr;
}

void grabDocument(const QString &outDir) {
  QDir().mkpath(outDir);
  int written = 0;
  fonts::registerAll();
  LocalStore store;
  if (!store.listen()) {
    qWarning() << "grabDocument: the local test store cannot listen:" << store.error();
    return;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  RouterView::setAnimationsEnabled(false);

  QTemporaryDir data;
  auto &prefs = SharedPreferencesManager::instance();
  // Set up in the temporary directory only if nothing did it before.
  if (!prefs.isReady()) QCoro::waitFor(prefs.init(data.path()));
  const AppLocale before = Localization::instance().locale();
  const auto token = prefs.getString(QStringLiteral("token"));
  const auto user = prefs.getString(QStringLiteral("user"));
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store.fixture(QStringLiteral("user")).toObject())
                                                                .toJson(QJsonDocument::Compact)));
  // Store state is set before any page loads: two favourites and one document in the cart.
  store.setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("4001"), QStringLiteral("3002")});
  store.setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4004")});

  // Only successful saves count toward the total.
  auto save = [&](QWidget *w, const QString &name) {
    if (w->grab().save(QDir(outDir).filePath(name + QStringLiteral(".png")))) ++written;
  };

  for (const AppLocale &loc : {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")},
                               AppLocale{QStringLiteral("en"), QStringLiteral("US")}}) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(form.name), loc.name());
      MyApp app;
      app.resize(form.width, 800);
      app.show();
      // The start screen moves on to the home page first.
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/dashboard")));
      QTest::qWait(400);
      for (const Doc &doc : kDocs) {
        // pushAndRemoveAll leaves each document alone on the stack. fromUtf8 is used because the
        // web ids are not Latin-1.
        QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/document/") + QString::fromUtf8(doc.webId)));
        settle(&app);
        save(&app, QStringLiteral("document-") + QString::fromLatin1(doc.name) + suffix);
        if (QString::fromLatin1(doc.name) != QLatin1String("bought")) continue;
        // The bought book whole, then with the comments tab and the contents open.
        if (QScrollArea *area = pageScroll(&app)) save(area->widget(), QStringLiteral("document-bought-full") + suffix);
        auto *page = app.findChild<DocumentDetailsScreen *>();
        if (!page) continue;
        // Every DetailTabs switches to index 2 and every Accordion opens index 0 before the
        // scrolled grab.
        for (DetailTabs *tabs : page->findChildren<DetailTabs *>()) tabs->select(2);
        for (Accordion *accordion : page->findChildren<Accordion *>()) accordion->setOpenIndex(0);
        QTest::qWait(200);
        if (QScrollArea *area = pageScroll(&app)) {
          // A width of 1100 or more (desktop) scrolls to 420; tablet and mobile scroll to 700.
          area->verticalScrollBar()->setValue(form.width >= 1100 ? 420 : 700);
          QTest::qWait(200);
          save(&app, QStringLiteral("document-bought-comments") + suffix);
        }
      }
    }
  }

  // The locale, token and user are restored, or removed if they were not set before.
  Localization::instance().setLocale(before);
  if (token) prefs.setString(QStringLiteral("token"), *token);
  else prefs.remove(QStringLiteral("token"));
  if (user) prefs.setString(QStringLiteral("user"), *user);
  else prefs.remove(QStringLiteral("user"));
  qInfo().noquote() << written << "pictures of the document page written to" << outDir;
}
}  // namespace

// Registers grabDocument under the name "document".
LORVENDA_NAMED_SCREENS(grabDocument, "document")
