#pragma once
// The desktop header of the shell: search field and language drop-down on
// the start side; back, sync, gift-card and cart buttons and the user menu
// on the end side. Built afresh with every rebuild of the shell.
#include "data/models/language_model.h"
#include "screens/main_view/shell_actions.h"

#include <QJsonObject>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class FittedLabel;
class QLineEdit;
class QHBoxLayout;
class AvatarWidget;

class ShellHeader final : public QWidget {
  Q_OBJECT
public:
  static constexpr int height = 90;
  explicit ShellHeader(ShellActions *shell, QWidget *parent = nullptr);
  [[nodiscard]] QLineEdit *searchField() const { return search_; }

private:
  QWidget *searchBox_();
  QWidget *button_(const char *object, const QString &tooltip, QWidget *face, std::function<void()> onClick);
  ShellRef shell_;
  QLineEdit *search_ = nullptr;
};

// The interface-language drop-down, drawn from the application-wide
// LanguageCubit's states.
class LanguageDropDown final : public QWidget {
  Q_OBJECT
public:
  explicit LanguageDropDown(ShellActions *shell, QWidget *parent = nullptr);
  // The languages offered as entries: those with both a title in their own
  // language and an image.
  [[nodiscard]] static QList<LanguageModel> offered(const QList<LanguageModel> &languages);
  [[nodiscard]] QMenu *menu() const { return menu_; }

private:
  void build_();
  void openMenu_();
  ShellRef shell_;
  QHBoxLayout *box_;
  QList<LanguageModel> entries_;
  QPointer<QWidget> face_;
  QPointer<QMenu> menu_;
};

// The user menu: name and picture on its face, the account entries below.
class UserMenu final : public QWidget {
  Q_OBJECT
public:
  explicit UserMenu(ShellActions *shell, QWidget *parent = nullptr);
  [[nodiscard]] QMenu *menu() const { return menu_; }
  // "Error", the name, or the formatted user name when there is no name.
  [[nodiscard]] static QString displayName(const QJsonObject &user);
  // The credit grouped in threes and the unit of "credit_details".
  [[nodiscard]] static QString creditText(const std::optional<QJsonObject> &user);
  // The credit text the menu shows; empty until the user has been read.
  [[nodiscard]] QString creditShown() const { return loaded_ ? credit_ : QString(); }

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void load_();
  void openMenu_();
  ShellRef shell_;
  FittedLabel *name_ = nullptr;
  QWidget *nameSpinner_ = nullptr;
  AvatarWidget *avatar_ = nullptr;
  QWidget *avatarSpinner_ = nullptr;
  QPointer<QMenu> menu_;
  QString credit_;
  bool loaded_ = false;
  bool failed_ = false;
};
