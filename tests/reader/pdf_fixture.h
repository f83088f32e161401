#pragma once
// What the reader's tests share: generated PDF files (made once per run),
// a blocking wait for engine jobs and coroutines, and a window to show a
// screen in.
#include "core/pdf_engine.h"
#include "pdf_generator.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace pdftest {

// The generated files, made on first use.
struct Files {
  QString book12;     // 12 pages; page 5 and 9 image-only
  QString book300;    // 300 pages, few lines each
  QString links;
  QString zeroPages;
  QString notPdf;
  QString password;
  QString oddSizes;
  QString search;     // hand-picked lines for the search tests
  QString compact4;   // 4 pages in the compact form (standard and shared embedded fonts)
};
const Files &files();

// Lines of the search test file, by 1-based page.
QList<QStringList> searchPages();

template <typename T>
QCoro::Task<T> awaitJob(PdfJob<T> job) {
  co_return co_await job;
}
template <typename T>
T wait(PdfJob<T> job) {
  return QCoro::waitFor(awaitJob(std::move(job)));
}

template <typename T>
T await(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

std::shared_ptr<PdfDocument> open(const QString &path);

}  // namespace pdftest
