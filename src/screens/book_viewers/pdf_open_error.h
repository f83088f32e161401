#pragma once
// What both PDF readers say about a book they cannot open.
#include "core/localization.h"
#include "core/pdf_engine.h"

#include <QString>

inline QString pdfOpenErrorText(PdfOpenError error) {
  switch (error) {
    case PdfOpenError::Password: return loc::t("pdf_password_protected");
    case PdfOpenError::NoPages: return loc::t("pdf_no_pages");
    default: return loc::t("pdf_cannot_open");
  }
}
