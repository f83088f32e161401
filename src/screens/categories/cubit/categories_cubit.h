#pragma once
// The categories browser's holder: one category, the list of all categories
// and a page of the category's documents, asked for together. Made once for
// the whole run; its construction loads the opening category.
#include "core/cubit.h"
#include "core/paged_list.h"
#include "screens/categories/cubit/categories_state.h"

#include <QCoro/QCoroTask>

class CategoriesCubit final : public Cubit<CategoriesState> {
  Q_OBJECT
public:
  static inline const QString openingCategory = QStringLiteral("1-قرآن");

  explicit CategoriesCubit(QObject *parent = nullptr);

  // Page 1 of any category always goes out; a later page only as the next
  // one of the category on screen.
  QCoro::Task<void> getData(QString webId, int page = 1);
  QCoro::Task<void> loadMoreData();

  // The category asked for last.
  [[nodiscard]] const QString &webId() const { return webId_; }
  [[nodiscard]] int page() const { return list_.page(); }
  [[nodiscard]] bool isLoading() const { return list_.isLoading(); }
  [[nodiscard]] const QJsonArray &data() const { return list_.items(); }

private:
  QCoro::Task<void> fetch(PagedList::Ticket ticket);

  QString webId_;
  PagedList list_;
};
