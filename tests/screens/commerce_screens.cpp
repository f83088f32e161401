// The cart page in the shell at desktop, tablet and mobile widths in Persian
// and English: three documents (one with a very long title, one priced in
// text) with the invoice, the sections open (wallet, discount, gift form),
// the payment-method dialog for a gift, a cart holding a price that cannot
// be paid; the credit top-up dialog and the gift-card panel with their
// outcomes, a lost answer's among them.
#include "screens/screen_registry.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "local_store.h"
#include "my_app.h"
#include "screens/cart/cart_screen.h"
#include "screens/credit/credit_increase.h"
#include "screens/gift_card/gift_card_screen.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/accordion.h"

#include <QCoro/QCoroTask>
#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {
struct Form {
  const char *name;
  int width;
};
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

CartScreen *settledCart(QWidget *root) {
  CartScreen *page = nullptr;
  const bool ready = QTest::qWaitFor(
      [&] {
        page = root->findChild<CartScreen *>();
        return page && page->body() && page->body()->property("state") == QStringLiteral("success") && page->invoice();
      },
      15000);
  if (!ready) qWarning() << "grabCommerce: the cart page did not settle; grabbing what is there";
  QTest::qWait(600);  // covers
  return page;
}

void grabCommerce(const QString &outDir) {
  QDir().mkpath(outDir);
  int written = 0;
  LocalStore store;
  if (!store.listen()) {
    qWarning() << "grabCommerce: the local test store cannot listen:" << store.error();
    return;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  auto &prefs = SharedPreferencesManager::instance();
  const AppLocale before = Localization::instance().locale();
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store.fixture(QStringLiteral("user")).toObject())
                                                                .toJson(QJsonDocument::Compact)));
  const QJsonArray cart{QStringLiteral("4010"), QStringLiteral("4011"), QStringLiteral("4004")};
  store.setState(QStringLiteral("cart"), cart);
  // A document whose price cannot be paid, for the cart that refuses to check out.
  QJsonObject odd = store.document(QStringLiteral("4008"));
  odd.insert(QStringLiteral("id"), QStringLiteral("4090"));
  odd.insert(QStringLiteral("digital_price"), -1500000);
  store.addDocumentSource([odd](const LocalStore &) { return QJsonArray{odd}; });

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
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/dashboard")));
      QTest::qWait(300);
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/cart")));
      CartScreen *page = settledCart(&app);
      save(&app, QStringLiteral("cart") + suffix);
      if (!page) continue;

      for (int section : {0, 2}) {
        for (Accordion *a : page->findChildren<Accordion *>()) a->setOpenIndex(section);
        QTest::qWait(200);
        save(&app, QStringLiteral("cart-section%1").arg(section) + suffix);
      }
      // A gift: the form filled and the payment-method dialog over the page.
      page->contactType = QStringLiteral("email");
      page->emailController = QStringLiteral("sara@example.com");
      page->nameController = QStringLiteral("سارا");
      page->messageController = QStringLiteral("تولدت مبارک");
      page->submitGiftForm();
      QTest::qWait(300);
      save(&app, QStringLiteral("cart-payment-dialog") + suffix);
      if (OverlayHandle *dialog = page->dialog()) dialog->close();
      QTest::qWait(100);

      // A price that cannot be paid: no amount, and the pay button says why.
      store.setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4090"), QStringLiteral("4008")});
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/dashboard")));
      QTest::qWait(300);  // the earlier cart page goes
      QCoro::waitFor(app.router()->pushAndRemoveAll(QStringLiteral("/cart")));
      // The page shows the last cart at once, then loads this one.
      (void)QTest::qWaitFor([&] {
        auto *fresh = app.findChild<CartScreen *>();
        return fresh && fresh->body() && fresh->body()->property("state") == QStringLiteral("loading");
      }, 3000);
      if (QPointer<CartScreen> odd = settledCart(&app)) {
        save(&app, QStringLiteral("cart-price-unreadable") + suffix);
        if (odd->invoice()) odd->invoice()->payButton()->click();
        QTest::qWait(50);
        (void)QTest::qWaitFor([&] { return odd && odd->body() && odd->body()->property("state") == QStringLiteral("success"); }, 5000);
        QTest::qWait(100);
        save(&app, QStringLiteral("cart-price-unreadable-tapped") + suffix);
      }
      store.setState(QStringLiteral("cart"), cart);

      if (form.width != 1280) continue;
      CreditIncreaseModal *credit = CreditIncreaseModal::show(&app, store.fixture(QStringLiteral("user")).toObject());
      (void)QTest::qWaitFor([&] { return credit->cubit() && std::holds_alternative<CreditSuccessState>(credit->cubit()->state()); },
                            10000);
      QTest::qWait(200);
      credit->select(1);
      QTest::qWait(100);
      save(&app, QStringLiteral("credit-top-up") + suffix);
      if (OverlayHandle *h = OverlayHandle::containing(credit)) h->close();
      QTest::qWait(100);

      GiftCardScreen *gift = GiftCardScreen::show(&app);
      QTest::qWait(200);
      save(&app, QStringLiteral("gift-card") + suffix);
      gift->codeField()->setText(QStringLiteral("zzzz"));
      gift->submit();
      (void)QTest::qWaitFor([&] { return gift->actionState() == QLatin1String("error"); }, 10000);
      QTest::qWait(100);
      save(&app, QStringLiteral("gift-card-wrong") + suffix);
      // The answer lost on its way: the credit read again tells.
      (void)QTest::qWaitFor([&] { return gift->actionState() == QLatin1String("button"); }, 5000);
      store.drop("POST", QStringLiteral("/v1/gifts/code"), 1);
      gift->submit();
      (void)QTest::qWaitFor([&] { return gift->actionState() == QLatin1String("error"); }, 10000);
      QTest::qWait(100);
      save(&app, QStringLiteral("gift-card-not-redeemed") + suffix);
      if (OverlayHandle *h = OverlayHandle::containing(gift)) h->close();
      QTest::qWait(100);
    }
  }
  Localization::instance().setLocale(before);
  qInfo().noquote() << written << "pictures of the cart, top-up and gift card written to" << outDir;
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabCommerce, "commerce")
