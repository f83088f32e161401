#pragma once
// How both PDF readers open a book, and what they say about one they cannot
// open or draw.
#include "core/localization.h"
#include "core/pdf_engine.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

inline QString pdfOpenErrorText(PdfOpenError error) {
  switch (error) {
    case PdfOpenError::Password: return loc::t("pdf_password_protected");
    case PdfOpenError::NoPages: return loc::t("pdf_no_pages");
    default: return loc::t("pdf_cannot_open");
  }
}

namespace pdfreader {
// Opens the book at `path` for a reader: the document, or none after
// `failed` was told why. A renderer that refuses the book later (it showed
// from its page tree) is told to `failed` too, while `context` lives.
// Nothing is told once `context` is gone.
QCoro::Task<std::shared_ptr<PdfDocument>> openBook(QString path, QObject *context,
                                                   std::function<void(PdfOpenError)> failed);
}  // namespace pdfreader
