// The quick search panel (desktop dialog, tablet and mobile sheets) with the
// hits for "باغ", the share panel, and both share cards at full size.
#include "screens/screen_registry.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "core/router_view.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/main_view/search_view.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/dynamic_image_generator.h"
#include "widgets/dynamic_image_generator_text.h"
#include "widgets/share_card.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// These are the same widths as the shared reader forms: desktop 1280, tablet 900, mobile 420.
struct Form {
  const char *name;
  int width;
};
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

// Closes only the topmost dialog, if there is one, and then waits 150 ms.
void closeTop(QWidget *w) {
  if (auto *overlay = Overlay::of(w); overlay && overlay->topDialog()) overlay->topDialog()->close();
  QTest::qWait(150);
}

void grabSearchAndShare(const QString &outDir) {
  QDir().mkpath(outDir);
  QStringList written;
  // Only files whose save succeeds are added to the written list.
  const auto save = [&](QWidget *w, const QString &name) {
    const QString file = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (w->grab().save(file)) written << file;
  };
  fonts::registerAll();
  LocalStore store;
  // Without the store there is nothing to search, so the grabber returns before any setting or
  // variable is changed.
  if (!store.listen()) {
    qWarning() << "grabSearchAndShare: the local test store cannot listen:" << store.error();
    return;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  RouterView::setAnimationsEnabled(false);
  QTemporaryDir temp;
  const QByteArray tmpBefore = qgetenv("TMPDIR");
  // TMPDIR points into a temporary folder for the run and is put back at the end; an empty earlier
  // value comes back as unset.
  qputenv("TMPDIR", temp.path().toUtf8());

  QTemporaryDir data;
  auto &prefs = SharedPreferencesManager::instance();
  // Preferences are initialised here only if nothing earlier has done it.
  if (!prefs.isReady()) QCoro::waitFor(prefs.init(data.path()));
  const AppLocale before = Localization::instance().locale();
  // The stored token and user are kept so they can be put back or removed at the end.
  const auto token = prefs.getString(QStringLiteral("token"));
  const auto user = prefs.getString(QStringLiteral("user"));
  // The store's demo token and its user fixture, as compact JSON, become the current token and
  // user.
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store.fixture(QStringLiteral("user")).toObject())
                                                                .toJson(QJsonDocument::Compact)));
  // The cover and title of this one document feed both share cards.
  const QJsonObject doc = store.document(QStringLiteral("101"));
  const QString cover = doc.value(QStringLiteral("image")).toString();

  for (const AppLocale &loc : {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")},
                               AppLocale{QStringLiteral("en"), QStringLiteral("US")}}) {
    Localization::instance().setLocale(loc);
    for (const Form &form : kForms) {
      const QString suffix = QStringLiteral("-%1-%2").arg(QString::fromLatin1(form.name), loc.name());
      // Each form builds a new application window, which is destroyed when the iteration ends.
      MyApp app;
      app.resize(form.width, 800);
      app.show();
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/dashboard")));
      QTest::qWait(600);
      MainViewScreen *shell = MainViewScreen::globalKey;
      // If no main view screen has set itself as globalKey, the form is skipped and no pictures
      // are taken.
      if (!shell) continue;
      shell->setSearchText(QStringLiteral("باغ"));
      // With the 1100 threshold, only the 1280 desktop form gets the search dialog; 900 and 420
      // get the bottom sheet.
      if (form.width >= 1100)
        shell->searchModal_();
      else
        shell->modalBottomSheetMenu_();
      QTest::qWait(1200);  // hits, covers and logos arrive
      save(&app, QStringLiteral("search") + suffix);
      // The publishers tab is grabbed only on the desktop form, where the dialog holds a search
      // view.
      if (form.width >= 1100) {
        if (auto *view = app.findChild<SearchView *>()) {
          view->setCurrentTab(1);
          QTest::qWait(200);
          save(&app, QStringLiteral("search-publishers") + suffix);
        }
      }
      closeTop(&app);

      DynamicImageGeneratorText quote;
      quote.generateAndShareImage(&app, cover, doc.value(QStringLiteral("title")).toString(),
                                  QStringLiteral("استودیو باغ صدا"), QStringLiteral("نشر چراغ سبز"),
                                  doc.value(QStringLiteral("web_id")).toString(),
                                  QStringLiteral("هر بهار باغ قدیمی را دوباره می‌کاشتند و می‌گفتند درختی که با دست خودت "
                                                 "بکاری، سایه‌اش خنک‌تر است."),
                                  QStringLiteral("42"));
      QTest::qWait(1200);
      save(&app, QStringLiteral("share-panel") + suffix);
      // The full-size card is copied only on the 1280 pass, so once per locale. The old file is
      // removed first because QFile::copy does not overwrite an existing file.
      if (form.width == 1280) {
        QFile::remove(QDir(outDir).filePath(QStringLiteral("card-quotation-") + loc.name() + QStringLiteral(".png")));
        if (QFile::copy(sharecard::outputPath(), QDir(outDir).filePath(QStringLiteral("card-quotation-") + loc.name() +
                                                                        QStringLiteral(".png"))))
          written << QStringLiteral("card-quotation");
      }
      closeTop(&app);
      // The document card is made and copied only on the desktop pass, in the same way as the
      // quotation card.
      if (form.width == 1280) {
        DynamicImageGenerator card;
        card.generateAndShareImage(&app, cover, doc.value(QStringLiteral("title")).toString(),
                                   QStringLiteral("استودیو باغ صدا"), QStringLiteral("نشر چراغ سبز"),
                                   doc.value(QStringLiteral("web_id")).toString());
        QTest::qWait(1200);
        const QString file = QDir(outDir).filePath(QStringLiteral("card-document-") + loc.name() + QStringLiteral(".png"));
        QFile::remove(file);
        if (QFile::copy(sharecard::outputPath(), file)) written << file;
        closeTop(&app);
      }
    }
  }

  // Puts back the locale and the token and user that were there before, and removes any that were
  // absent.
  Localization::instance().setLocale(before);
  if (token) prefs.setString(QStringLiteral("token"), *token);
  else prefs.remove(QStringLiteral("token"));
  if (user) prefs.setString(QStringLiteral("user"), *user);
  else prefs.remove(QStringLiteral("user"));
  if (tmpBefore.isEmpty()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", tmpBefore);
  qInfo().noquote() << written.size() << "search and share pictures written to" << outDir;
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabSearchAndShare, "search-share")
