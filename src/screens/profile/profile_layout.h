#pragma once
// One layout of the profile page with the holder it owns: the desktop one
// draws at once, the tablet and mobile ones behind the login check.
#include "screens/profile/cubit/profile_state.h"

#include <QPointer>
#include <QWidget>

class ProfileCubit;
class ProfileScreen;
class QVBoxLayout;

class ProfileLayout final : public QWidget {
  Q_OBJECT
public:
  enum class Kind { Desktop, Narrow };
  ProfileLayout(ProfileScreen *screen, Kind kind, QWidget *parent = nullptr);

  [[nodiscard]] Kind kind() const { return kind_; }
  // Null until the narrow layouts' login check says yes.
  [[nodiscard]] ProfileCubit *cubit() const { return cubit_; }
  // The view of the current state; its objectName names the state.
  [[nodiscard]] QWidget *body() const { return body_; }

Q_SIGNALS:
  void bodyChanged();

private:
  void gate_();
  void start_();
  void draw_(const ProfileState &state);
  void show_(QWidget *body, const char *name);
  QWidget *desktopColumns_(const QJsonObject &user, const QJsonArray &cities, const QJsonArray &degrees,
                           const QJsonArray &jobs);
  QWidget *narrowColumn_(bool pullToRefresh);

  QPointer<ProfileScreen> screen_;
  Kind kind_;
  ProfileCubit *cubit_ = nullptr;
  QVBoxLayout *box_ = nullptr;
  QWidget *body_ = nullptr;
};
