#pragma once
// "/tags/:id", "/languages/:id", "/categories/:id", "/category/:id",
// "/groups/:id": one section of the catalogue with its documents, page by
// page, in one scroll area that holds the view of every state. It draws the
// application's SectionDetailsCubit, only the states of its own section.
#include "screens/section_details/cubit/section_details_state.h"

#include <QPointer>
#include <QWidget>

class PagingScrollArea;
class QVBoxLayout;
class SectionDetailsCubit;
class SectionItemBuilderWidget;

class SectionsDetailsScreen final : public QWidget {
  Q_OBJECT
public:
  // `path`: the route's path (read from the router when empty); its first
  // segment names the kind. The holder is the application's unless given.
  explicit SectionsDetailsScreen(const QString &id, const QString &path = {}, SectionDetailsCubit *cubit = nullptr,
                                 QWidget *parent = nullptr);

  [[nodiscard]] const QString &id() const { return id_; }
  [[nodiscard]] const QString &path() const { return path_; }
  // The kind as the route names it ("tags", "category", ...).
  [[nodiscard]] QString kind() const;
  [[nodiscard]] QString shownState() const { return shownState_; }
  [[nodiscard]] QString headerText() const;
  [[nodiscard]] PagingScrollArea *scroll() const { return scroll_; }
  [[nodiscard]] SectionItemBuilderWidget *grid() const;

  // The first segment of a route path.
  static QString kindOf(const QString &path);

protected:
  void showEvent(QShowEvent *event) override;

private:
  void render(const SectionDetailsState &state);
  void show(QWidget *view, const QString &state);
  void scrollListener_();
  void reload();

  QString id_;
  QString path_;
  QPointer<SectionDetailsCubit> cubit_;
  PagingScrollArea *scroll_;
  QVBoxLayout *column_;
  QPointer<QWidget> view_;
  QPointer<SectionItemBuilderWidget> grid_;
  QString shownState_;
  QString title_;
  quint64 generation_ = 0;
  bool shownOnce_ = false;
};
