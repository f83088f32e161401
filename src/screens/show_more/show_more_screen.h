#pragma once
// "/show-more/:staff/:id": every document of one contributor, page by page.
// It draws the application's ShowMoreCubit, only the states of its own
// contributor, and asks again for its page 1 when it is uncovered while the
// holder holds another.
#include "screens/show_more/cubit/show_more_state.h"

#include <QPointer>
#include <QWidget>

class ListBody;
class ShowMoreCubit;
class ShowMoreItemBuilderWidget;
class StateFrame;

class ShowMoreScreen final : public QWidget {
  Q_OBJECT
public:
  // The holder is the application's unless one is given (tests).
  ShowMoreScreen(const QString &id, const QString &staff, ShowMoreCubit *cubit = nullptr, QWidget *parent = nullptr);

  [[nodiscard]] const QString &id() const { return id_; }
  [[nodiscard]] const QString &staff() const { return staff_; }
  [[nodiscard]] StateFrame *frame() const { return frame_; }
  [[nodiscard]] ListBody *body() const;
  [[nodiscard]] ShowMoreItemBuilderWidget *grid() const;
  [[nodiscard]] QString headerText() const { return title_; }

  // The header's text for an entity: "all" without a title, else
  // "documents" and the title.
  static QString headerFor(const QJsonValue &entity);

protected:
  void showEvent(QShowEvent *event) override;

private:
  void render(const ShowMoreState &state);
  void scrollListener_();
  void reload();

  QString id_;
  QString staff_;
  QPointer<ShowMoreCubit> cubit_;
  StateFrame *frame_;
  QString title_;
  quint64 generation_ = 0;
  bool shownOnce_ = false;
};
