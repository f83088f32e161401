#pragma once
// What the shell's header and its menus ask of the shell. The shell builds
// the header and hands it this interface, so the header never includes the
// shell's own class.
#include "data/models/language_model.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

// The signed-in user's record as last decoded from the preference "user".
struct ShellUserData {
  std::optional<QJsonObject> user;  // unchanged (maybe absent) when signed out
  QString error;                    // set when "user" is not a JSON object
  [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

class ShellActions {
public:
  virtual ~ShellActions() = default;

  // The shell on screen; null when none is shown. Screens the shell does not
  // build reach it through this, and skip their call when it is null.
  [[nodiscard]] static ShellActions *current();

  // The object the actions live and die with.
  [[nodiscard]] virtual QObject *shellObject() = 0;

  [[nodiscard]] virtual bool rtl() const = 0;
  [[nodiscard]] virtual QString searchText() const = 0;
  virtual void setSearchText(const QString &text) = 0;
  virtual QCoro::Task<ShellUserData> getUserData() = 0;
  virtual QCoro::Task<QJsonValue> checkAuth() = 0;
  virtual QCoro::Task<void> syncData() = 0;
  // The language to show as chosen in a loaded list; nullopt for an empty list.
  [[nodiscard]] virtual std::optional<LanguageModel> userLanguage(const QList<LanguageModel> &languages) const = 0;
  virtual void chooseLanguage(const LanguageModel &language) = 0;
  virtual void setLanguage(const LanguageModel &language) = 0;
  virtual void back() = 0;
  virtual void searchModal_() = 0;
  virtual void giftModal_() = 0;
  virtual void updateModal() = 0;
  virtual void signOut_() = 0;
  // The count the cart badge showed last; a rebuilt badge starts from it.
  [[nodiscard]] virtual int cartCount() const = 0;
  virtual void setCartCount(int count) = 0;
};

// A reference to the shell's actions that goes null with the shell; cheap to
// copy into callbacks that run later.
class ShellRef {
public:
  ShellRef() = default;
  explicit ShellRef(ShellActions *actions) : actions_(actions), owner_(actions ? actions->shellObject() : nullptr) {}
  [[nodiscard]] ShellActions *get() const { return owner_ ? actions_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  ShellActions *operator->() const { return get(); }

private:
  ShellActions *actions_ = nullptr;
  QPointer<QObject> owner_;
};
