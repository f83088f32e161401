#pragma once
// The branded list's holder: the store's free and discounted documents, page
// by page, asked for without a token. Made once for the whole run; its
// construction loads page 1.
#include "core/cubit.h"
#include "core/paged_list.h"
#include "screens/lorvendane/cubit/lorvendane_state.h"

#include <QCoro/QCoroTask>

class LorvendaneCubit final : public Cubit<LorvendaneState> {
  Q_OBJECT
public:
  explicit LorvendaneCubit(QObject *parent = nullptr);

  // Page 1 always goes out (a refresh, a retry); a later page only as the
  // next one after a page 1 that succeeded.
  QCoro::Task<void> getData(int page = 1);
  QCoro::Task<void> loadMoreData();

  [[nodiscard]] int page() const { return list_.page(); }
  [[nodiscard]] bool isLoading() const { return list_.isLoading(); }
  [[nodiscard]] const QJsonArray &data() const { return list_.items(); }

private:
  QCoro::Task<void> fetch(PagedList::Ticket ticket);

  PagedList list_;
};
