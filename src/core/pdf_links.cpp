#include "core/pdf_links.h"

#include <QFile>
#include <QHash>
#include <QtGlobal>

// Use qpdf 11 with std::shared_ptr throughout, without its transition warning.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <map>
#include <vector>

namespace {
// The shown area of a page: its crop box (else media box) and rotation.
struct PageFrame {
  double llx = 0, lly = 0, urx = 0, ury = 0;
  int rotate = 0;

  [[nodiscard]] double width() const { return urx - llx; }
  [[nodiscard]] double height() const { return ury - lly; }

  // A point of the page's user space to the top-left based shown page.
  [[nodiscard]] QPointF map(double x, double y) const {
    const double u = x - llx;      // from the left edge
    const double v = ury - y;      // from the top edge
    switch (rotate) {
      case 90: return {height() - v, u};
      case 180: return {width() - u, height() - v};
      case 270: return {v, width() - u};
      default: return {u, v};
    }
  }
  [[nodiscard]] QRectF map(const QPDFObjectHandle::Rectangle &r) const {
    return QRectF(map(r.llx, r.lly), map(r.urx, r.ury)).normalized();
  }
};

bool readBox(QPDFObjectHandle box, PageFrame &f) {
  if (!box.isArray() || box.getArrayNItems() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle n = box.getArrayItem(i);
    if (!n.isNumber()) return false;
    v[i] = n.getNumericValue();
  }
  f.llx = std::min(v[0], v[2]);
  f.urx = std::max(v[0], v[2]);
  f.lly = std::min(v[1], v[3]);
  f.ury = std::max(v[1], v[3]);
  return f.width() > 0 && f.height() > 0;
}

// Looks a key up on the page and its ancestors (boxes and /Rotate inherit).
QPDFObjectHandle inherited(QPDFObjectHandle page, const char *key) {
  for (int depth = 0; depth < 64 && page.isDictionary(); ++depth) {
    if (page.hasKey(key)) return page.getKey(key);
    page = page.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

QString text(QPDFObjectHandle h) {
  if (h.isString()) return QString::fromStdString(h.getUTF8Value());
  if (h.isName()) return QString::fromStdString(h.getName()).mid(1);
  return {};
}
}  // namespace

struct PdfLinkReader::Private {
  QByteArray fileName;
  QPDF pdf;
  bool open = false;
  std::vector<QPDFPageObjectHelper> pages;
  std::map<QPDFObjGen, int> pageIndex;
  QHash<int, PageFrame> frames;

  PageFrame frame(int page) {
    auto it = frames.constFind(page);
    if (it != frames.constEnd()) return *it;
    PageFrame f;
    QPDFObjectHandle h = pages[page].getObjectHandle();
    if (!readBox(inherited(h, "/CropBox"), f)) readBox(inherited(h, "/MediaBox"), f);
    QPDFObjectHandle rot = inherited(h, "/Rotate");
    if (rot.isNumber()) f.rotate = ((static_cast<int>(rot.getNumericValue()) % 360) + 360) % 360;
    if (f.rotate % 90 != 0) f.rotate = 0;
    frames.insert(page, f);
    return f;
  }

  // A named destination: the /Dests dictionary (names) or the name tree (strings).
  QPDFObjectHandle namedDest(QPDFObjectHandle name) {
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle found = QPDFObjectHandle::newNull();
    if (name.isName()) {
      QPDFObjectHandle dests = root.getKey("/Dests");
      if (dests.isDictionary()) found = dests.getKey(name.getName());
    } else if (name.isString()) {
      QPDFObjectHandle names = root.getKey("/Names");
      if (names.isDictionary()) {
        QPDFObjectHandle tree = names.getKey("/Dests");
        if (tree.isDictionary()) {
          QPDFNameTreeObjectHelper helper(tree, pdf);
          QPDFObjectHandle value;
          if (helper.findObject(name.getUTF8Value(), value)) found = value;
        }
      }
    }
    if (found.isDictionary()) found = found.getKey("/D");
    return found;
  }

  // Fills the internal target of `link` from a destination; false when it
  // names no page of this file.
  bool resolve(QPDFObjectHandle dest, PdfLink &link) {
    if (dest.isName() || dest.isString()) dest = namedDest(dest);
    if (!dest.isArray() || dest.getArrayNItems() < 1) return false;
    QPDFObjectHandle target = dest.getArrayItem(0);
    int page = -1;
    if (target.isIndirect()) {
      auto it = pageIndex.find(target.getObjGen());
      if (it != pageIndex.end()) page = it->second;
    }
    if (page < 0) return false;
    link.kind = PdfLink::Kind::Internal;
    link.destPage = page;
    link.destTop = -1;
    if (dest.getArrayNItems() >= 4) {
      const std::string mode = dest.getArrayItem(1).isName() ? dest.getArrayItem(1).getName() : std::string();
      QPDFObjectHandle top = mode == "/XYZ" ? dest.getArrayItem(3) : QPDFObjectHandle::newNull();
      if ((mode == "/FitH" || mode == "/FitBH") && dest.getArrayNItems() >= 3) top = dest.getArrayItem(2);
      if (top.isNumber()) {
        const PageFrame f = frame(page);
        link.destTop = qBound(0.0, f.map(f.llx, top.getNumericValue()).y(), f.rotate % 180 ? f.width() : f.height());
      }
    }
    return true;
  }
};

PdfLinkReader::PdfLinkReader(const QString &path) : d(std::make_unique<Private>()) {
  try {
    d->pdf.setSuppressWarnings(true);
    d->pdf.setAttemptRecovery(true);
    d->fileName = QFile::encodeName(path);  // qpdf keeps the pointer
    d->pdf.processFile(d->fileName.constData());
    d->pages = QPDFPageDocumentHelper(d->pdf).getAllPages();
    for (size_t i = 0; i < d->pages.size(); ++i)
      d->pageIndex.emplace(d->pages[i].getObjectHandle().getObjGen(), static_cast<int>(i));
    d->open = true;
  } catch (const std::exception &) {
    d->pages.clear();
    d->open = false;
  }
}

PdfLinkReader::~PdfLinkReader() = default;

bool PdfLinkReader::isOpen() const { return d->open; }
int PdfLinkReader::pageCount() const { return static_cast<int>(d->pages.size()); }

QList<PdfLink> PdfLinkReader::links(int page) {
  QList<PdfLink> out;
  if (!d->open || page < 0 || page >= pageCount()) return out;
  try {
    const PageFrame frame = d->frame(page);
    for (QPDFAnnotationObjectHelper &annot : d->pages[page].getAnnotations("/Link")) {
      QPDFObjectHandle h = annot.getObjectHandle();
      PdfLink link;
      link.rect = frame.map(annot.getRect());
      if (link.rect.isEmpty()) continue;
      QPDFObjectHandle action = h.getKey("/A");
      if (action.isDictionary()) {
        QPDFObjectHandle kind = action.getKey("/S");
        const std::string s = kind.isName() ? kind.getName() : std::string();
        if (s == "/URI") {
          link.kind = PdfLink::Kind::Web;
          link.url = text(action.getKey("/URI"));
        } else if (s == "/GoTo") {
          if (!d->resolve(action.getKey("/D"), link)) continue;
        } else {
          link.kind = PdfLink::Kind::Other;
          link.action = QString::fromStdString(s).mid(1);
        }
      } else if (h.hasKey("/Dest")) {
        if (!d->resolve(h.getKey("/Dest"), link)) continue;
      } else {
        continue;
      }
      out.append(link);
    }
  } catch (const std::exception &) {
    // A damaged annotation list: keep what was read.
  }
  return out;
}
