#pragma once
// The home page: draws the state of the DashboardCubit its route hands it
// (the sections and the publisher strip on success), loads the reader's
// favourites for the bookmarks, and reloads once after its first frame when
// the interface language changed since the data was loaded.
#include "screens/dashboard/cubit/dashboard_cubit.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>
#include <optional>

class PullToRefresh;
class QStackedLayout;

class DashboardScreen final : public QWidget {
  Q_OBJECT
public:
  // The holder is the route's; the screen does not own it.
  explicit DashboardScreen(DashboardCubit *cubit, QWidget *parent = nullptr);

  [[nodiscard]] DashboardCubit *cubit() const { return cubit_; }
  // The language of the data drawn last; absent before a success was drawn.
  [[nodiscard]] const std::optional<QString> &lang() const { return lang_; }
  [[nodiscard]] const QJsonArray &favorites() const { return favorites_; }
  // The view of the current state, and its pull-to-refresh on success.
  [[nodiscard]] QWidget *body() const { return body_; }
  [[nodiscard]] PullToRefresh *pullToRefresh() const;

  QCoro::Task<void> getFavorites();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void render(const DashboardState &state);
  QWidget *successView(const DashboardSuccessState &state);
  QWidget *desktopBody(const DashboardSuccessState &state);
  QWidget *narrowBody(const DashboardSuccessState &state);
  QCoro::Task<void> checkLanguage();
  QCoro::Task<void> reload();

  QPointer<DashboardCubit> cubit_;
  std::optional<QString> lang_;
  QJsonArray favorites_;
  QStackedLayout *stack_ = nullptr;
  QPointer<QWidget> body_;
  bool firstFrameSeen_ = false;
};
