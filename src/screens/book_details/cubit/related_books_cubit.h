#pragma once
// The documents of one publisher in the catalogue's main language, by title
// descending: the related books of a document page.
#include "core/cubit.h"
#include "screens/book_details/cubit/related_books_state.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>

struct ApiRequest;

class RelatedBooksCubit final : public Cubit<RelatedBooksState> {
  Q_OBJECT
public:
  explicit RelatedBooksCubit(QObject *parent = nullptr);

  // The reply body after 200 or 201, else an empty list. Sends no token.
  QCoro::Task<QJsonValue> getRelatedDataFuture(QString publisherId);

  // The catalogue's id of the one language the related books are asked in.
  static constexpr const char *languageId = "dnea1pzaj1xm563q";
  // The request: the filter's ";" and ":" stay literal, the id is encoded.
  static ApiRequest request(const QString &publisherId);
};
