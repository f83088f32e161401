#pragma once
// The document page's holder: fetches one document by the id it was opened
// with. The readers' about-the-book sheets use a throwaway instance for a
// tokenless fetch, and the comment form one for each comment it sends.
#include "core/cubit.h"
#include "screens/book_details/cubit/document_detail_state.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>

class QWidget;

class DocumentDetailCubit final : public Cubit<DocumentDetailState> {
  Q_OBJECT
public:
  explicit DocumentDetailCubit(QObject *parent = nullptr);

  // Emits loading (once the token is read), then success or failure.
  QCoro::Task<void> getData(QString id);
  // The account changed (a purchase, a gift card): the document is asked for
  // again without a loading sign, and the page is built again only when
  // whether the reader owns it has changed.
  QCoro::Task<void> followAccount(QString id);
  // The whole reply body (an object with "data"), or an empty list when the
  // fetch fails. Sends no token. Emits nothing.
  QCoro::Task<QJsonValue> getDocDataFuture(QString id);
  // Posts a comment and shows the success notice in `context`'s window. The
  // reply body after 200 or 201, else an empty list. Emits nothing.
  QCoro::Task<QJsonValue> sendComment(QString comment, QString id, QString rate, QWidget *context);

  // The request path of a document: the id as one encoded segment.
  static QString documentPath(const QString &id);
  static constexpr const char *commentSentText = "نظر شما با موفقیت ثبت شد و پس از تایید نمایش داده خواهد شد.";
};
