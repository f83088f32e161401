#pragma once
// The PDF sample viewer ("/pdfViewer/sample"): the paged reader with its
// sample option. It opens on page 1, reads and writes nothing of the book
// store, has no bookmark action and an empty "pages" sheet, and its mode
// switch opens the continuous reader on the sample file, marked as a
// sample so that neither mode queues progress or uploads anything for it.
#include "screens/book_viewers/pdf_screen.h"

class SamplePDFViewerPage final : public PDFViewerPage {
  Q_OBJECT
public:
  explicit SamplePDFViewerPage(const ReaderArgs &args, QWidget *parent = nullptr);
};
