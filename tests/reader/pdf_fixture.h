#pragma once
// What the reader's tests share: generated PDF files (made once per run),
// a blocking wait for engine jobs and coroutines, and a window to show a
// screen in.
#include "core/pdf_engine.h"
#include "pdf_generator.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>
#include <QToolButton>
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

// What is wrong with a title-bar button drawn under the mouse, empty when
// nothing is: it keeps the bar's dark fill and shows its white icon.
inline QString hoveredBarButtonFault(QToolButton *b) {
  b->setAttribute(Qt::WA_UnderMouse, true);
  // Seen on the bar: a button's own grab has no bar behind its translucent parts.
  const QImage img = b->parentWidget()->grab(b->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  b->setAttribute(Qt::WA_UnderMouse, false);
  if (img.isNull()) return QStringLiteral("nothing drawn");
  double sum = 0;
  qsizetype bright = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      const double l = (0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF());
      sum += l;
      if (l > 0.9) ++bright;
    }
  const double pixels = double(img.width()) * img.height();
  if (sum / pixels > 0.6) return QStringLiteral("%1 drawn as a light box").arg(b->objectName());
  if (bright < 20) return QStringLiteral("%1 shows no white icon").arg(b->objectName());
  return {};
}

}  // namespace pdftest
