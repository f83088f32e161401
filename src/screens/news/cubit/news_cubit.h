#pragma once
// The store's blog posts, loaded once per news page: creating the holder
// starts the load.
#include "core/cubit.h"
#include "screens/news/cubit/news_state.h"

#include <QCoro/QCoroTask>

class NewsCubit final : public Cubit<NewsState> {
  Q_OBJECT
public:
  explicit NewsCubit(QObject *parent = nullptr);

  // Emits loading, then success or failure; nothing once the holder is gone.
  QCoro::Task<void> getData();
};
