/*
 * Turns a page's Link annotations into PdfLink values through the shared PdfFile. Each annotation
 * rectangle is mapped into shown page coordinates by the page frame. The action is then classified
 * as web, internal or other. Private holds the file and resolves destinations, both explicit ones
 * and named ones. Named destinations are looked up in the catalog's /Dests dictionary or in the
 * /Names name tree.
 */
#include "core/pdf_links.h"

#include "core/pdf_file.h"

#include <QtGlobal>

#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <exception>

namespace {
QRectF mapRect(const PdfPageFrame &f, const QPDFObjectHandle::Rectangle &r) {
  // Mapping can swap corners on a rotated page, so the rectangle is normalized to keep its width
  // and height positive.
  return QRectF(f.map(r.llx, r.lly), f.map(r.urx, r.ury)).normalized();
}

QString text(QPDFObjectHandle h) {
  if (h.isString()) return QString::fromStdString(h.getUTF8Value());
  // A name comes back with its leading slash, which is dropped here.
  if (h.isName()) return QString::fromStdString(h.getName()).mid(1);
  return {};
}
}  // namespace

struct PdfLinkReader::Private {
  std::shared_ptr<PdfFile> file;

  // A named destination: the /Dests dictionary (names) or the name tree (strings).
  QPDFObjectHandle namedDest(QPDFObjectHandle name) {
    QPDFObjectHandle root = file->pdf().getRoot();
    QPDFObjectHandle found = QPDFObjectHandle::newNull();
    if (name.isName()) {
      QPDFObjectHandle dests = root.getKey("/Dests");
      if (dests.isDictionary()) found = dests.getKey(name.getName());
    } else if (name.isString()) {
      QPDFObjectHandle names = root.getKey("/Names");
      if (names.isDictionary()) {
        QPDFObjectHandle tree = names.getKey("/Dests");
        if (tree.isDictionary()) {
          QPDFNameTreeObjectHelper helper(tree, file->pdf());
          QPDFObjectHandle value;
          if (helper.findObject(name.getUTF8Value(), value)) found = value;
        }
      }
    }
    // A destination given as a dictionary keeps its array under /D. The result is null when
    // nothing matched, and resolve rejects a null.
    if (found.isDictionary()) found = found.getKey("/D");
    return found;
  }

  // Fills the internal target of `link` from a destination; false when it
  // names no page of this file.
  bool resolve(QPDFObjectHandle dest, PdfLink &link) {
    if (dest.isName() || dest.isString()) dest = namedDest(dest);
    if (!dest.isArray() || dest.getArrayNItems() < 1) return false;
    QPDFObjectHandle target = dest.getArrayItem(0);
    // Only an indirect reference to a page object can lead to a page index. A plain page number is
    // rejected, and so is an object that is not a page of this file.
    const int page = target.isIndirect() ? file->pageIndex(target.getObjGen()) : -1;
    if (page < 0) return false;
    link.kind = PdfLink::Kind::Internal;
    link.destPage = page;
    // -1 means no top was given, so only the page is known.
    link.destTop = -1;
    // The top is read only from arrays of four or more items. In [page /XYZ left top zoom] it is
    // item 3, and in [page /FitH top] it is item 2.
    if (dest.getArrayNItems() >= 4) {
      const std::string mode = dest.getArrayItem(1).isName() ? dest.getArrayItem(1).getName() : std::string();
      QPDFObjectHandle top = mode == "/XYZ" ? dest.getArrayItem(3) : QPDFObjectHandle::newNull();
      if ((mode == "/FitH" || mode == "/FitBH") && dest.getArrayNItems() >= 3) top = dest.getArrayItem(2);
      if (top.isNumber()) {
        const PdfPageFrame f = file->frame(page);
        // Only the y of the mapped point is used, with the left edge passed as x. The result is
        // clamped to the shown height, and a page turned by 90 or 270 degrees shows its width as
        // its height.
        link.destTop = qBound(0.0, f.map(f.llx, top.getNumericValue()).y(), f.rotate % 180 ? f.width() : f.height());
      }
    }
    return true;
  }
};

PdfLinkReader::PdfLinkReader(const QString &path) : PdfLinkReader(std::make_shared<PdfFile>(path)) {}

PdfLinkReader::PdfLinkReader(std::shared_ptr<PdfFile> file) : d(std::make_unique<Private>()) {
  d->file = std::move(file);
}

PdfLinkReader::~PdfLinkReader() = default;

bool PdfLinkReader::isOpen() const { return d->file && d->file->isOpen(); }
int PdfLinkReader::pageCount() const { return isOpen() ? d->file->pageCount() : 0; }

QList<PdfLink> PdfLinkReader::links(int page) {
  QList<PdfLink> out;
  // A closed file or an out-of-range page gives an empty list before libqpdf is touched.
  if (!isOpen() || page < 0 || page >= pageCount()) return out;
  try {
    const PdfPageFrame frame = d->file->frame(page);
    QPDFPageObjectHelper pageObject = d->file->page(page);
    for (QPDFAnnotationObjectHelper &annot : pageObject.getAnnotations("/Link")) {
      QPDFObjectHandle h = annot.getObjectHandle();
      PdfLink link;
      link.rect = mapRect(frame, annot.getRect());
      // Annotations with no area cannot be clicked, so they are dropped.
      if (link.rect.isEmpty()) continue;
      QPDFObjectHandle action = h.getKey("/A");
      if (action.isDictionary()) {
        QPDFObjectHandle kind = action.getKey("/S");
        const std::string s = kind.isName() ? kind.getName() : std::string();
        if (s == "/URI") {
          link.kind = PdfLink::Kind::Web;
          link.url = text(action.getKey("/URI"));
        } else if (s == "/GoTo") {
          // A go-to whose destination names no page of this file is left out entirely, rather than
          // reported as Other.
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
