#pragma once
// "/authors/:id", "/author/:id", "/producers/:id", "/producer/:id",
// "/publishers/:id", "/publisher/:id": one contributor's profile card over a
// carousel of its documents. Each page has a holder of its own, made with
// the page (which asks for page 1 at once) and gone with it.
#include "screens/staff_details/cubit/staff_details_state.h"

#include <QPointer>
#include <QWidget>

class PagingScrollArea;
class StaffDetailsCubit;
class StaffItemBuilderWidget;
class StaffProfileCard;
class StateFrame;

class StaffsDetailsScreen final : public QWidget {
  Q_OBJECT
public:
  // `path`: the route's path (read from the router when empty); its first
  // segment names the kind. A holder given (tests) is not the page's own.
  explicit StaffsDetailsScreen(const QString &id, const QString &path = {}, StaffDetailsCubit *cubit = nullptr,
                               QWidget *parent = nullptr);

  [[nodiscard]] const QString &id() const { return id_; }
  [[nodiscard]] const QString &path() const { return path_; }
  [[nodiscard]] QString staff() const;
  [[nodiscard]] const QString &staffRole() const { return staffRole_; }
  [[nodiscard]] StaffDetailsCubit *cubit() const;
  [[nodiscard]] StateFrame *frame() const { return frame_; }
  [[nodiscard]] StaffProfileCard *profileCard() const;
  [[nodiscard]] StaffItemBuilderWidget *carousel() const;
  [[nodiscard]] PagingScrollArea *scroll() const;

  // The role label of a path's first segment; empty for another kind.
  static QString roleFor(const QString &kind);
  // The contributor record is there and has keys.
  static bool hasEntity(const QJsonValue &entity);

  QWidget *topWidget(const QJsonObject &entity);
  StaffItemBuilderWidget *carouselWidget(const QJsonArray &documents, const QJsonObject &entity, const QString &kind,
                                         quint64 generation);

private:
  void render(const StaffDetailsState &state);
  QWidget *noDataView();
  void scrollListener_();

  QString id_;
  QString path_;
  QString staffRole_;
  QPointer<StaffDetailsCubit> cubit_;
  StateFrame *frame_;
  QPointer<PagingScrollArea> scroll_;
  QPointer<StaffProfileCard> card_;
  QPointer<StaffItemBuilderWidget> carousel_;
  quint64 generation_ = 0;
};
