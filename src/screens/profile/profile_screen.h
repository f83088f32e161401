#pragma once
// The profile page: the user's card (picture, name, credit, top-up), and on
// a wide window the edit form beside the menu; narrow windows show the card
// over the account and list cards. Each layout owns the holder it draws;
// the form's texts and choices live here, so they survive a change of
// layout.
#include "data/models/language_model.h"
#include "screens/profile/cubit/profile_cubit.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class OverlayHandle;
class ProfileLayout;
class Responsive;

// One entry of the desktop menu.
struct ProfileMenuItem {
  int id = 0;
  QString title;
  QString icon;   // resource path; empty: drawn (the wallet)
  QString route;  // empty for the entries that act in place
  QColor color;
  QColor arrowColor;
};

// What the form edits.
struct ProfileFormValues {
  QString phone;
  QString name;
  QString nationalCode;
  QString email;
  std::optional<int> cityId;
  std::optional<int> degreeId;
  std::optional<int> jobId;
  bool operator==(const ProfileFormValues &) const = default;
};

class ProfileScreen final : public QWidget {
  Q_OBJECT
public:
  explicit ProfileScreen(QWidget *parent = nullptr);
  ~ProfileScreen() override;

  // The screen's fields.
  QList<ProfileMenuItem> menuItems;
  ProfileFormValues form;
  std::optional<QJsonObject> currentUser;
  QJsonValue creditInfo;  // the record's "credit_details"; undefined while unknown
  QJsonArray transactionList;
  QJsonArray sessionList;
  bool firstFill = true;
  bool isSubmitting = false;
  std::optional<LanguageModel> chosenLanguage;
  bool isRTL = true;

  // The login check, started once when the screen is made.
  [[nodiscard]] bool loginChecked() const { return loginChecked_; }
  [[nodiscard]] bool isLoggedIn() const { return loggedIn_; }

  [[nodiscard]] Responsive *responsive() const { return responsive_; }
  // The layout on screen and the holder it draws (null before the narrow
  // layouts' login gate opens).
  [[nodiscard]] ProfileLayout *layout() const;
  [[nodiscard]] ProfileCubit *cubit() const;

  // Builders of the parts, each for the record it draws.
  QWidget *rightWidget(const QJsonObject &user);
  QWidget *leftWidget(const QJsonObject &user, const QJsonArray &cities, const QJsonArray &degrees,
                      const QJsonArray &jobs);
  QWidget *profileWidget(const QJsonObject &user);
  QWidget *profileMobileWidget();
  // `stacked`: the choices below the fields (the narrow layouts' dialog).
  QWidget *profileForm(const QJsonArray &cities, const QJsonArray &degrees, const QJsonArray &jobs,
                       bool stacked = false);
  QWidget *menuWidget();
  QWidget *authedMobileWidget();
  QWidget *profileListMobileWidget();
  QWidget *languageChip();

  // Fills the form from a record the first time one is drawn.
  void fillForm(const QJsonObject &user, bool offline);
  // A successful load: the lists the dialogs show and the narrow edit form.
  void takeSuccess(const ProfileSuccessState &state);
  void takeOffline(const QJsonObject &user, bool narrow);

  // Saves the form; one save at a time.
  QCoro::Task<void> updateProfile(QWidget *context);

  // The menu's and the rows' actions.
  void menuTap(int id);
  void push(const QString &path);
  void signOut();
  OverlayHandle *sessionsModal_();
  OverlayHandle *transactionsModal_();
  OverlayHandle *creditDetailModal_();
  OverlayHandle *creditModal_(const QJsonObject &user);
  OverlayHandle *giftModal_();
  OverlayHandle *editModal_();
  OverlayHandle *languageBottomSheetModal_(const QList<LanguageModel> &languages);
  // The sheet's choice: marks it, closes the sheet, and hands the switch to
  // the shell (which stores the choice, redraws and goes home).
  void setLanguage(const LanguageModel &language);
  [[nodiscard]] static std::optional<LanguageModel> getUserLang(const QList<LanguageModel> &languages);

  // Form helpers.
  // An id from a number or an integral text; nullopt for anything else.
  [[nodiscard]] static std::optional<int> idOf(const QJsonValue &value);
  [[nodiscard]] static QJsonObject requestBody(const ProfileFormValues &values);
  // Whether the service's record holds what a save sent.
  [[nodiscard]] static bool savedAsSent(const ProfileFormValues &held, const ProfileFormValues &sent);
  // The grouped credit, a blank and the unit; empty without a credit.
  [[nodiscard]] static QString creditText(const QJsonObject &user);
  // The name, else the formatted user name.
  [[nodiscard]] static QString displayName(const QJsonObject &user);
  // A fresh record of the service: its credit is shown at once; the form
  // keeps what the reader has typed.
  void followCredit(const QJsonObject &fresh);

  static constexpr unsigned int brandColor = 0xFF009883;

Q_SIGNALS:
  // The form's values were set by code (a fill, a save's reply).
  void formValuesChanged();
  void submittingChanged(bool submitting);
  void loginCheckDone();
  void chosenLanguageChanged();
  // A save ended (success or not), for views and tests.
  void saveFinished(bool ok);

private:
  QCoro::Task<void> checkLogin_();
  void refillFrom_(const QJsonObject &saved, const ProfileFormValues &sent);

  Responsive *responsive_ = nullptr;
  bool loginChecked_ = false;
  bool loggedIn_ = false;
  bool signingOut_ = false;
  QPointer<OverlayHandle> languageSheet_;
  // The form was first filled offline: the first load refills what is
  // still as that fill left it.
  std::optional<ProfileFormValues> offlineFill_;
  // Lists of the last successful load, for the narrow layouts' edit form.
  QJsonArray cities_;
  QJsonArray degrees_;
  QJsonArray jobs_;
};
