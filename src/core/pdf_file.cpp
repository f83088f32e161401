#include "core/pdf_file.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <exception>

namespace {
// A normalised rectangle from a box array; false when it is not one or is empty.
bool readBox(QPDFObjectHandle box, double (&r)[4]) {
  if (!box.isArray() || box.getArrayNItems() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle n = box.getArrayItem(i);
    if (!n.isNumber()) return false;
    v[i] = n.getNumericValue();
  }
  r[0] = std::min(v[0], v[2]);
  r[1] = std::min(v[1], v[3]);
  r[2] = std::max(v[0], v[2]);
  r[3] = std::max(v[1], v[3]);
  return r[2] > r[0] && r[3] > r[1];
}
}  // namespace

PdfFile::PdfFile(const QString &path) {
  try {
    pdf_.setSuppressWarnings(true);
    pdf_.setAttemptRecovery(true);
    fileName_ = QFile::encodeName(path);
    // Read from a mapping: reading object by object from the file costs a
    // seek and a read each.
    file_.setFileName(path);
    const uchar *mapped = file_.open(QIODevice::ReadOnly) && file_.size() > 0 ? file_.map(0, file_.size()) : nullptr;
    if (mapped)
      pdf_.processMemoryFile(fileName_.constData(), reinterpret_cast<const char *>(mapped),
                             static_cast<size_t>(file_.size()));
    else
      pdf_.processFile(fileName_.constData());
    pages_ = QPDFPageDocumentHelper(pdf_).getAllPages();
    for (size_t i = 0; i < pages_.size(); ++i)
      pageIndex_.emplace(pages_[i].getObjectHandle().getObjGen(), static_cast<int>(i));
    open_ = true;
  } catch (const std::exception &) {
    pages_.clear();
    pageIndex_.clear();
    open_ = false;
  }
}

QPDFObjectHandle PdfFile::inherited(QPDFObjectHandle page, const char *key) {
  for (int depth = 0; depth < 64 && page.isDictionary(); ++depth) {
    if (page.hasKey(key)) return page.getKey(key);
    page = page.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

PdfPageFrame PdfFile::frame(int page) {
  auto known = frames_.constFind(page);
  if (known != frames_.constEnd()) return *known;
  PdfPageFrame f;
  if (page < 0 || page >= pageCount()) return f;
  try {
    QPDFObjectHandle h = pages_[static_cast<size_t>(page)].getObjectHandle();
    double media[4] = {0, 0, 612, 792};
    readBox(inherited(h, "/MediaBox"), media);
    double box[4];
    if (readBox(inherited(h, "/CropBox"), box)) {
      box[0] = std::max(box[0], media[0]);
      box[1] = std::max(box[1], media[1]);
      box[2] = std::min(box[2], media[2]);
      box[3] = std::min(box[3], media[3]);
      if (!(box[2] > box[0] && box[3] > box[1])) std::copy(std::begin(media), std::end(media), box);
    } else {
      std::copy(std::begin(media), std::end(media), box);
    }
    f.llx = box[0];
    f.lly = box[1];
    f.urx = box[2];
    f.ury = box[3];
    QPDFObjectHandle rot = inherited(h, "/Rotate");
    if (rot.isNumber()) {
      int quarter = (static_cast<int>(rot.getNumericValue()) / 90) % 4;
      if (quarter < 0) quarter += 4;
      f.rotate = quarter * 90;
    }
  } catch (const std::exception &) {
    f = PdfPageFrame();
  }
  frames_.insert(page, f);
  return f;
}

int PdfFile::pageIndex(QPDFObjGen page) const {
  auto it = pageIndex_.find(page);
  return it == pageIndex_.end() ? -1 : it->second;
}
