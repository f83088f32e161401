#pragma once
// Link annotations of a PDF file, read with libqpdf: web addresses and
// internal destinations (explicit or named), in page points with the origin
// at the top left of the page as it is shown. Other actions (launch, remote
// go-to, scripts, named actions) are reported as such and never acted on.
#include "core/pdf_types.h"

#include <QList>
#include <QString>
#include <memory>

class PdfFile;

class PdfLinkReader final {
public:
  // Opens the file; a file libqpdf cannot read (or an encrypted one it cannot
  // open without a password) gives a reader that finds no links.
  explicit PdfLinkReader(const QString &path);
  // Reads the links of a file already opened (shared with other readers).
  explicit PdfLinkReader(std::shared_ptr<PdfFile> file);
  ~PdfLinkReader();
  PdfLinkReader(const PdfLinkReader &) = delete;
  PdfLinkReader &operator=(const PdfLinkReader &) = delete;

  [[nodiscard]] bool isOpen() const;
  [[nodiscard]] int pageCount() const;
  // The links of a 0-based page; empty when there are none or the page is bad.
  [[nodiscard]] QList<PdfLink> links(int page);

private:
  struct Private;
  std::unique_ptr<Private> d;
};
