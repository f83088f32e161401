#pragma once
// The screen of a search list (documents, authors, producers, publishers):
// it asks the application's holder for page 1 of its own search expression
// when it opens, draws only the states of that expression, asks for the
// next page when its view nears the end, and, uncovered while the holder
// holds another list, asks for its page 1 again.
#include "screens/catalogue/list_page.h"
#include "screens/catalogue/paged_search_cubit.h"

#include <QJsonArray>
#include <QPointer>
#include <QWidget>
#include <functional>

class PagedGrid;

class SearchListScreen : public QWidget {
  Q_OBJECT
public:
  [[nodiscard]] const QString &params() const { return params_; }
  // The view on screen and, in the success state, the list's body.
  [[nodiscard]] StateFrame *frame() const { return frame_; }
  [[nodiscard]] ListBody *body() const;
  [[nodiscard]] PagedGrid *grid() const;

  // What the screen needs of its holder.
  struct Holder {
    std::function<void(const QString &params)> getData;
    std::function<void(const QString &params)> loadMoreData;
    std::function<bool()> isLoading;
    std::function<QString()> filter;  // the expression of the holder's latest load
  };
  // The holder's states, as the screen sees them.
  void renderLoading(const QString &params);
  void renderError(const QString &params);
  void renderSuccess(const QString &params, const QJsonArray &data, const PagedListShape &shape);

protected:
  SearchListScreen(QString params, QWidget *parent);
  // Starts the screen on its holder: asks for page 1 and draws what comes.
  void start(Holder holder);
  // The member's item builder for a first success, and the same for more.
  virtual PagedGrid *makeGrid(const QJsonArray &data, quint64 generation) = 0;
  virtual void updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) = 0;

  void showEvent(QShowEvent *event) override;

private:
  void scrollListener_();

  QString params_;
  Holder holder_;
  StateFrame *frame_;
  quint64 shownGeneration_ = 0;
  bool shownOnce_ = false;
};

// Draws the states of a search list's holder on its screen.
template <class Tag>
void attachSearchList(SearchListScreen *screen, PagedSearchCubit<Tag> *cubit,
                      const std::function<void(SearchListScreen::Holder)> &start) {
  QPointer<PagedSearchCubit<Tag>> holder(cubit);
  auto draw = [screen](const SearchListState<Tag> &state) {
    if (const auto *s = std::get_if<SearchListLoading<Tag>>(&state)) screen->renderLoading(s->params);
    else if (const auto *e = std::get_if<SearchListError<Tag>>(&state)) screen->renderError(e->params);
    else if (const auto *ok = std::get_if<SearchListSuccess<Tag>>(&state)) screen->renderSuccess(ok->params, ok->data, ok->shape);
  };
  cubit->listen(draw, screen);
  start(SearchListScreen::Holder{
      [holder](const QString &params) {
        if (holder) holder->getData(params);
      },
      [holder](const QString &params) {
        if (holder) holder->loadMoreData(params);
      },
      [holder] { return holder && holder->isLoading(); },
      [holder] { return holder ? holder->list().filter() : QString(); }});
  draw(cubit->state());
}
