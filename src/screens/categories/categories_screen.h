#pragma once
// "/categories": one category's documents page by page beside the list of
// every category (desktop and tablet), or one after the other (mobile). It
// draws the application's CategoriesCubit, which loads the opening category
// when it is made and keeps its last state between visits.
#include "screens/categories/cubit/categories_state.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>
#include <optional>

class CategoriesBuilderWidget;
class CategoriesCubit;
class ListBody;
class Responsive;
class StateFrame;

class CategoriesScreen final : public QWidget {
  Q_OBJECT
public:
  // The holder is the application's unless one is given (tests).
  explicit CategoriesScreen(CategoriesCubit *cubit = nullptr, QWidget *parent = nullptr);

  // The category the reader picked last on this screen.
  [[nodiscard]] const QString &webId() const { return webId_; }
  // Mobile: the documents stand in place of the category list.
  [[nodiscard]] bool showDocuments() const { return showDocuments_; }
  [[nodiscard]] StateFrame *frame() const { return frame_; }
  [[nodiscard]] Responsive *responsive() const;
  [[nodiscard]] ListBody *documentsArea() const;
  [[nodiscard]] CategoriesBuilderWidget *grid() const;

  // A tap on a category's row: its page 1, and on mobile its documents.
  void pick(const QString &webId);
  // The header's link: back to the list (mobile).
  void showList();

private:
  void render(const CategoriesState &state);
  QWidget *header(const CategoriesSuccessState &state);
  QWidget *categoriesWidget_(const QJsonArray &categories);
  QWidget *categoriesWidgetMobile_(const QJsonArray &categories);
  QWidget *documentsWidget_(bool withRefresh, bool backToList = false);
  QWidget *desktopWidget_();
  QWidget *tabletWidget_();
  QWidget *mobileWidget_();
  QWidget *wide(bool withRefresh);
  void scrollListener_();
  QCoro::Task<void> refresh(bool backToList);
  QCoro::Task<void> getFavorites();

  QPointer<CategoriesCubit> cubit_;
  QString webId_;
  bool showDocuments_ = false;
  StateFrame *frame_;
  std::optional<CategoriesSuccessState> shown_;
  QPointer<Responsive> responsive_;
  QPointer<ListBody> documents_;
};
