#pragma once
// A PDF file as libqpdf reads it: its pages and the shown area of each, for
// what the rendering engine does not give (links, the text of the content
// streams). Pages are found through the page tree's counts when first asked
// for, so a book of thousands of pages opens without reading every page;
// a tree whose counts do not add up is read whole, as libqpdf repairs it.
// One object is used by one thread at a time (the engine thread).

// Use qpdf 11 with std::shared_ptr throughout, without its transition warning.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <map>
#include <vector>

// The shown area of a page: its crop box cut to its media box, and its
// rotation, as the renderer takes them.
struct PdfPageFrame {
  double llx = 0, lly = 0, urx = 612, ury = 792;
  int rotate = 0;  // 0, 90, 180 or 270, clockwise

  [[nodiscard]] double width() const { return urx - llx; }
  [[nodiscard]] double height() const { return ury - lly; }
  // The page's size as shown (rotation applied), in points.
  [[nodiscard]] QSizeF shownSize() const {
    return rotate % 180 ? QSizeF(height(), width()) : QSizeF(width(), height());
  }
  // A point of the page's user space on the shown page, origin top left.
  [[nodiscard]] QPointF map(double x, double y) const {
    const double u = x - llx;  // from the left edge
    const double v = ury - y;  // from the top edge
    switch (rotate) {
      case 90: return {height() - v, u};
      case 180: return {width() - u, height() - v};
      case 270: return {v, width() - u};
      default: return {u, v};
    }
  }
};

class PdfFile final {
public:
  // Reads the file's structure; a file libqpdf cannot read (or an encrypted
  // one it cannot open without a password) gives a file that is not open.
  explicit PdfFile(const QString &path);
  PdfFile(const PdfFile &) = delete;
  PdfFile &operator=(const PdfFile &) = delete;

  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] int pageCount() const { return whole_ ? static_cast<int>(pages_.size()) : count_; }
  // The 0-based page's frame; a page without usable boxes is US Letter.
  PdfPageFrame frame(int page);
  // The 0-based index of the page object, or -1.
  [[nodiscard]] int pageIndex(QPDFObjGen page);

  QPDF &pdf() { return pdf_; }
  // The 0-based page; index in 0 .. pageCount() - 1.
  QPDFPageObjectHelper page(int index);

  // Whether the page tree leads back into itself. Nodes are read, and the
  // kids of a node whose count is its number of kids are taken for pages
  // unread, as everywhere here.
  [[nodiscard]] bool pageTreeLoops();

  // A key of the page or of the nearest page-tree node above it that has it.
  static QPDFObjectHandle inherited(QPDFObjectHandle page, const char *key);

private:
  // A page-tree node whose kids were read: each kid and the pages under it.
  struct Node {
    std::vector<QPDFObjectHandle> kids;
    std::vector<int> counts;  // 1 for a page
    bool kidsTakenForPages = false;  // unread, counted as one page each
  };
  const Node *node(QPDFObjectHandle h);
  QPDFObjectHandle find(int index);
  void readWhole();

  QByteArray fileName_;  // qpdf keeps the pointer
  QFile file_;           // mapped while the object lives: qpdf reads from memory
  QPDF pdf_;
  bool open_ = false;
  bool whole_ = false;  // pages_ and pageIndex_ hold every page
  int count_ = 0;
  QPDFObjectHandle root_;
  std::map<QPDFObjGen, Node> nodes_;
  std::vector<QPDFPageObjectHelper> pages_;
  std::map<QPDFObjGen, int> pageIndex_;
  QHash<int, PdfPageFrame> frames_;
};
