#pragma once
// The competitions list: the store's reading competitions as cards, the
// picture beside the texts on desktop and tablet widths, above them on
// mobile widths. The page owns its holder, so every visit loads afresh.
#include "screens/competitions/cubit/competitions_cubit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class Responsive;

class CompetitionsScreen final : public QWidget {
  Q_OBJECT
public:
  explicit CompetitionsScreen(QWidget *parent = nullptr);

  [[nodiscard]] CompetitionsCubit *cubit() const { return cubit_; }
  // The view of the current state; its "state" property names it.
  [[nodiscard]] QWidget *body() const { return body_; }
  // The success view's layout switch; null in the other states.
  [[nodiscard]] Responsive *responsive() const;
  [[nodiscard]] bool isRTL() const { return isRTL_; }

  // The list of cards, and one card of each kind.
  QWidget *mainWidget(const QJsonArray &list);
  QWidget *matchItems(const QJsonObject &item);
  QWidget *matchItemsMobile(const QJsonObject &item);

private:
  void render(const CompetitionsState &state);
  QWidget *desktopWidget_(const QJsonArray &list);
  QWidget *mobileWidget_(const QJsonArray &list);

  CompetitionsCubit *cubit_;
  QStackedLayout *stack_ = nullptr;
  QPointer<QWidget> body_;
  bool isRTL_ = true;
};
