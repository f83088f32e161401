/*
 * The paged PDF reader, built with its sample option set and a null third argument.
 */
#include "screens/sample_viewer/sample_pdf_screen.h"

SamplePDFViewerPage::SamplePDFViewerPage(const ReaderArgs &args, QWidget *parent)
    : PDFViewerPage(args, Options{true}, nullptr, parent) {}
