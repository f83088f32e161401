#pragma once
// The questions and answers of the whole application: creating the holder
// starts a load; the page asks for another when the last one failed or was
// made in another language. One load runs at a time.
#include "core/cubit.h"
#include "screens/faq/cubit/faq_state.h"

#include <QCoro/QCoroTask>

class FAQCubit final : public Cubit<FAQState> {
  Q_OBJECT
public:
  explicit FAQCubit(QObject *parent = nullptr);

  // Emits loading, then success or failure. Returns at once while a load
  // is under way.
  QCoro::Task<void> getData();
  [[nodiscard]] bool isLoading() const { return loading_; }
  // Whether the page should ask again: the last load failed, or its
  // language is not the stored one.
  [[nodiscard]] bool isStale(const std::optional<QString> &storedLang) const;

private:
  bool loading_ = false;
};
