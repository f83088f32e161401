/*
 * Opens a PDF through the shared engine for a reader and reports each failure, at opening or
 * during later rendering, through one callback. Nothing is reported, and no document is returned,
 * once the context object has been destroyed during the open.
 */
#include "screens/book_viewers/pdf_open_error.h"

#include <QPointer>
#include <QtDebug>

namespace pdfreader {
QCoro::Task<std::shared_ptr<PdfDocument>> openBook(QString path, QObject *context,
                                                   std::function<void(PdfOpenError)> failed) {
  QPointer<QObject> alive(context);
  auto task = PdfEngine::shared().open(path);
  PdfOpenResult result = co_await task;
  if (!alive) co_return std::shared_ptr<PdfDocument>();
  if (!result.ok()) {
    // Without this the screen would wait for ever on a file it cannot show.
    qWarning() << "pdf: cannot open the book:" << static_cast<int>(result.error);
    failed(result.error);
    co_return std::shared_ptr<PdfDocument>();
  }
  // With context as receiver, later rendering failures stop reaching the callback once context is
  // destroyed.
  QObject::connect(result.document.get(), &PdfDocument::renderingFailed, context, [failed](PdfOpenError error) {
    qWarning() << "pdf: cannot draw the book:" << static_cast<int>(error);
    failed(error);
  });
  co_return result.document;
}
}  // namespace pdfreader
