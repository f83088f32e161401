#pragma once
// One competition's page: in one white card, its picture, title and
// description, then its books, its awards moving on by themselves and its
// winners, each block only when the competition has entries for it. One
// layout for every width; the page owns its holder.
#include "screens/competitions/cubit/competition_detail_cubit.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QStackedLayout;

class CompetitionDetailScreen final : public QWidget {
  Q_OBJECT
public:
  // `id`: the competition's "web_id" from the route.
  explicit CompetitionDetailScreen(QString id, QWidget *parent = nullptr);

  [[nodiscard]] const QString &id() const { return id_; }
  [[nodiscard]] CompetitionDetailCubit *cubit() const { return cubit_; }
  // The view of the current state; its "state" property names it.
  [[nodiscard]] QWidget *body() const { return body_; }

  // The description as the page draws it: "description" when it is a text,
  // else the text of "information_not_registered".
  [[nodiscard]] static QString descriptionOf(const QJsonObject &competition);
  // What a tap on a link of the description does: a catalogue path opens in
  // the app, an address of the store's site in the system browser; anything
  // else is ignored with a console line. True when it was followed.
  static bool followDescriptionLink(const QUrl &link);

private:
  void render(const CompetitionDetailState &state);
  QWidget *page(const QJsonObject &competition);

  QString id_;
  CompetitionDetailCubit *cubit_;
  QStackedLayout *stack_ = nullptr;
  QPointer<QWidget> body_;
};
