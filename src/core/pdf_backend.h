#pragma once
// What the PDF engine's thread asks of one open book. The renderer and the
// file reader behind it, with their libraries, live in a module of their own
// (lorvenda_pdf), loaded at the first open: a start that shows no PDF does
// not load them. Every call comes on the engine thread.
#include "core/pdf_types.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <functional>
#include <memory>
#include <optional>

class PdfEngineDoc {
public:
  // Pages whose sizes are read before the document counts as open.
  static constexpr int kSizesAtOpen = 8;
  // The renderer keeps what it has read of every page it loaded until the
  // document is closed: after this many pages it is loaded afresh.
  static constexpr int kPagesPerRenderer = 64;
  // libqpdf's file is read afresh after this many pages' texts.
  static constexpr int kPagesPerFile = 256;

  // What the document tells the engine, on the engine thread.
  struct Hooks {
    std::function<void(int page, QSizeF size)> sizeChanged;  // a page is another size than told
    std::function<void(PdfOpenError)> renderingFailed;       // the renderer cannot read the file
    std::function<void()> reloadWanted;                      // reload() after the work waiting
  };

  virtual ~PdfEngineDoc() = default;
  virtual void setHooks(Hooks hooks) = 0;
  [[nodiscard]] virtual int pageCount() const = 0;
  // Loads the renderer's document now, if not yet.
  virtual void loadRenderer() = 0;
  // A page (or a clip of it, in pixels of the whole page at pageSizePx)
  // premultiplied; null for a page that turned out to have another size.
  virtual QImage render(int page, QSize pageSizePx, QRect clipPx) = 0;
  virtual std::optional<QString> text(int page) = 0;
  virtual QList<QRectF> rects(int page, int start, int length) = 0;
  virtual PdfSelectionResult select(int page, QPointF from, QPointF to) = 0;
  virtual QList<PdfLink> links(int page) = 0;
  // True when the renderer's document was loaded afresh.
  virtual bool reload() = 0;
  // Lets go of libqpdf's file once this many pages were read from it.
  virtual void releaseFile(int ifPagesRead) = 0;
};

// A book as the module opened it: the document (the caller owns it), the
// page sizes to show, and whether the renderer is to load next; or why not.
struct PdfEngineOpened {
  std::unique_ptr<PdfEngineDoc> doc;
  QVector<QSizeF> sizes;
  bool loadRendererNext = false;
  PdfOpenError error = PdfOpenError::None;
};

// Hands the heap's free pages back to the system: after a long read, the
// freed pages would otherwise stay with the process.
inline void pdfReturnFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// The module's one entry point, "lorvendaPdfOpen".
using PdfModuleOpen = void (*)(const QString &path, const PdfFileId &id, PdfEngineOpened &out);

// Where the module is looked for: the folder LORVENDA_PDF_MODULE_DIR names
// when set; else beside the program, then where the build put it.
QStringList pdfModuleDirs();
// Loads the module from the first of `dirs` that has it; null with the
// reason when none has.
PdfModuleOpen loadPdfModule(const QStringList &dirs, QString *error);
