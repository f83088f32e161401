#pragma once
// The frame around every signed-in page: the navigation rail and header on a
// wide window, the top block and curved bottom bar on a narrow one, and the
// router outlet that shows the child page.
#include "data/models/language_model.h"
#include "screens/main_view/navigation_rail.h"
#include "screens/main_view/shell_actions.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QShowEvent;
class Responsive;
class Router;
class RouterOutlet;
class CurvedNavigationBar;
class Overlay;
struct BottomBarEntry;

class MainViewScreen final : public QWidget, public ShellActions {
  Q_OBJECT
public:
  explicit MainViewScreen(QWidget *parent = nullptr);
  ~MainViewScreen() override;

  // The shell on screen; null when none is shown. Other parts of the
  // application reach the shell only through it, and skip their call when
  // it is null.
  static inline QPointer<MainViewScreen> globalKey;

  // The signed-in user's record as last decoded from the preference "user".
  using UserDataResult = ShellUserData;
  QCoro::Task<UserDataResult> getUserData() override;
  QCoro::Task<void> getCartData();
  // Refreshes the cart badge after a cart change elsewhere.
  QCoro::Task<void> cartHandler();
  // The count the cart badge shows last; a rebuilt badge starts from it.
  [[nodiscard]] int cartCount() const override { return cartCount_; }
  void setCartCount(int count) override { cartCount_ = count; }

  // Re-reads the signed-in user from the service; the reply body, or an
  // empty list when nothing was stored.
  QCoro::Task<QJsonValue> checkAuth() override;
  // Switches the interface language (not awaited by anyone: the steps are
  // started in order and the home data reloads once "/handler" is gone). A
  // translation file that cannot be loaded keeps the language shown and
  // says so in an error notice.
  void setLanguage(const LanguageModel &language) override;
  QCoro::Task<void> syncData() override;
  // The language whose id is the preference "lang_id", else the first one;
  // nullopt for an empty list.
  [[nodiscard]] static std::optional<LanguageModel> getUserLang(const QList<LanguageModel> &languages);

  // The update check of the shell's start, the on-demand check behind the
  // prompt's "yes", and the prompt.
  QCoro::Task<void> checkUpdate();
  QCoro::Task<bool> checkUpdate2();
  void updateModal() override;

  // The header's back button: one step back through the history; a lone
  // page other than the home page gives way to the home page.
  static void goBack(Router &router);

  // Bottom-bar index for a path: substring tests in a fixed order, else the
  // current index.
  [[nodiscard]] static int mapPathToIndex_(const QString &path, int current);
  // The rail item of the page at `path`: home, library, categories, the
  // branded list or competitions, each with the pages below it; -1 for any
  // other page.
  [[nodiscard]] static int railIndexForPath_(const QList<RailItem> &items, const QString &path);

  // For the views of the shell.
  [[nodiscard]] QObject *shellObject() override { return this; }
  [[nodiscard]] QString searchText() const override { return searchController; }
  [[nodiscard]] bool rtl() const override { return isRtl; }
  [[nodiscard]] const std::optional<QJsonObject> &user() const { return userData; }
  [[nodiscard]] const std::optional<LanguageModel> &chosenLanguage() const { return selectedLanguage; }
  void chooseLanguage(const LanguageModel &language) override { selectedLanguage = language; }
  [[nodiscard]] std::optional<LanguageModel> userLanguage(const QList<LanguageModel> &languages) const override {
    return getUserLang(languages);
  }
  void back() override;
  [[nodiscard]] int currentMobileIndex() const { return mobileIndex; }
  [[nodiscard]] bool updatePromptShown() const { return isUpdatePromptShown; }
  [[nodiscard]] const QList<RailItem> &currentRailItems() const { return railItems; }
  [[nodiscard]] RouterOutlet *outlet() const;

  void selectItems_(int index);
  void handleMobileNavigation_(int index);
  void searchModal_() override;
  void modalBottomSheetMenu_();
  void giftModal_() override;
  void signOut_() override;
  void setSearchText(const QString &text) override { searchController = text; }

Q_SIGNALS:
  // After every rebuild of the shell's chrome.
  void rebuilt();
  // The sync action ran: screens that show the service's lists load them again.
  void synced();

protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  [[nodiscard]] static QList<RailItem> getRailItems_();
  [[nodiscard]] static QList<BottomBarEntry> bottomBarEntries_();
  void didChangeDependencies_();
  void rebuild_();
  void onRouteChanged_();
  // Selects the rail item of the page at `path`; true when that changed the selection.
  bool selectRailFor_(const QString &path);
  void followRail_(const QString &path);
  void afterFrame_();
  void reloadHomeData_();
  // After a payment, a top-up or a gift card: the user and the cart anew.
  QCoro::Task<void> refreshAccount_();
  QWidget *desktopWidget_();
  QWidget *mobileWidget_();
  QWidget *navigationRail_();
  QWidget *header_();
  QWidget *mobileTopBlock_();

  bool redirectPending = true;
  QString searchController;
  QList<RailItem> railItems;
  std::optional<QJsonObject> userData;
  bool isUpdatePromptShown = false;
  std::optional<LanguageModel> selectedLanguage;
  int mobileIndex = 0;
  bool isRtl = true;
  int cartCount_ = 0;

  QPointer<Router> router_;
  Responsive *responsive_ = nullptr;
  // Chrome slots of the form on screen, refilled by every rebuild.
  QPointer<QWidget> railSlot_;
  QPointer<QWidget> headerSlot_;
  QPointer<QWidget> topSlot_;
  QPointer<CurvedNavigationBar> bottomBar_;
  QPointer<QWidget> prompt_;
  QPointer<Overlay> promptOverlay_;
  int promptId_ = 0;
  bool rebuildQueued_ = false;
};
