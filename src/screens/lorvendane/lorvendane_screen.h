#pragma once
// "/lorvendane": the store's free and discounted documents under a branded
// header, in one scroll area inside a pull-to-refresh. It draws the
// application's LorvendaneCubit, which loads when it is made and keeps its
// last state between visits.
#include "screens/lorvendane/cubit/lorvendane_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class LorvendaneBuilderWidget;
class LorvendaneCubit;
class PagingScrollArea;
class PullToRefresh;
class QVBoxLayout;

class LorvendaneScreen final : public QWidget {
  Q_OBJECT
public:
  // The holder is the application's unless one is given (tests).
  explicit LorvendaneScreen(LorvendaneCubit *cubit = nullptr, QWidget *parent = nullptr);

  // "initial", "loading", "error" or "success".
  [[nodiscard]] QString shownState() const { return shownState_; }
  [[nodiscard]] PagingScrollArea *scroll() const { return scroll_; }
  [[nodiscard]] PullToRefresh *pullToRefresh() const { return pull_; }
  [[nodiscard]] LorvendaneBuilderWidget *grid() const;
  [[nodiscard]] bool isLoadingMore() const;

  QWidget *header();

private:
  void render(const LorvendaneState &state);
  void show(QWidget *view, const QString &state);
  void scrollListener_();
  QCoro::Task<void> refresh();

  QPointer<LorvendaneCubit> cubit_;
  PullToRefresh *pull_;
  PagingScrollArea *scroll_;
  QVBoxLayout *column_;
  QPointer<QWidget> view_;
  QPointer<LorvendaneBuilderWidget> grid_;
  QPointer<QWidget> footer_;
  QString shownState_;
  quint64 generation_ = 0;
};
