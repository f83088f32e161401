#include "core/pdf_file.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <exception>
#include <set>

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

constexpr int kMaxTreeDepth = 64;

bool isTreeNode(QPDFObjectHandle h) { return h.hasKey("/Kids"); }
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
    root_ = pdf_.getRoot().getKey("/Pages");
    const Node *top = root_.isIndirect() ? node(root_) : nullptr;
    if (top) {
      count_ = 0;
      for (int c : top->counts) count_ += c;
    } else {
      readWhole();
    }
    open_ = true;
  } catch (const std::exception &) {
    pages_.clear();
    pageIndex_.clear();
    nodes_.clear();
    whole_ = true;
    open_ = false;
  }
}

const PdfFile::Node *PdfFile::node(QPDFObjectHandle h) {
  if (!h.isIndirect()) return nullptr;
  auto known = nodes_.find(h.getObjGen());
  if (known != nodes_.end()) return &known->second;
  if (!h.isDictionary()) return nullptr;
  QPDFObjectHandle kids = h.getKey("/Kids");
  QPDFObjectHandle count = h.getKey("/Count");
  if (!kids.isArray() || !count.isInteger()) return nullptr;
  Node n;
  long long sum = 0;
  // As many pages as kids: the kids are taken to be pages without reading
  // them (each read can mean decoding a whole object stream). A kid that is
  // a node after all is found so when the way leads through it, and then
  // the tree is read whole (find()).
  const bool allPages = count.getIntValue() == kids.getArrayNItems();
  n.kidsTakenForPages = allPages;
  for (QPDFObjectHandle kid : kids.getArrayAsVector()) {
    if (!kid.isIndirect()) return nullptr;
    int c = 1;
    if (allPages) {
      // counted as one page
    } else if (!kid.isDictionary()) {
      return nullptr;
    } else if (isTreeNode(kid)) {
      QPDFObjectHandle kc = kid.getKey("/Count");
      if (!kc.isInteger() || kc.getIntValue() < 0 || kc.getIntValue() > (1 << 24)) return nullptr;
      c = static_cast<int>(kc.getIntValue());
    }
    sum += c;
    n.kids.push_back(kid);
    n.counts.push_back(c);
  }
  // Counts that do not add up: the tree is not to be trusted.
  if (sum != count.getIntValue()) return nullptr;
  return &nodes_.emplace(h.getObjGen(), std::move(n)).first->second;
}

bool PdfFile::pageTreeLoops() {
  if (!open_ || !root_.isIndirect()) return false;
  try {
    // Depth first, with the way down and the nodes already walked through:
    // a kid on the way down is a loop; a node walked through before is not
    // walked again (shared by two parents, it would be walked twice over at
    // every level).
    struct Step {
      QPDFObjectHandle node;
      std::vector<QPDFObjectHandle> kids;
      size_t next = 0;
      bool kidsArePages = false;
    };
    std::set<QPDFObjGen> onTheWay, walked;
    std::vector<Step> way;
    const auto enter = [&](QPDFObjectHandle h) {
      Step step{h, {}, 0, false};
      QPDFObjectHandle kids = h.getKey("/Kids");
      if (kids.isArray()) {
        step.kids = kids.getArrayAsVector();
        QPDFObjectHandle count = h.getKey("/Count");
        step.kidsArePages = count.isInteger() && count.getIntValue() == static_cast<long long>(step.kids.size());
      }
      onTheWay.insert(h.getObjGen());
      way.push_back(std::move(step));
    };
    enter(root_);
    while (!way.empty()) {
      Step &top = way.back();
      if (top.next >= top.kids.size() || way.size() > static_cast<size_t>(kMaxTreeDepth)) {
        onTheWay.erase(top.node.getObjGen());
        walked.insert(top.node.getObjGen());
        way.pop_back();
        continue;
      }
      QPDFObjectHandle kid = top.kids[top.next++];
      if (!kid.isIndirect()) continue;
      const QPDFObjGen id = kid.getObjGen();
      if (onTheWay.count(id)) return true;
      if (top.kidsArePages || walked.count(id) || !kid.isDictionary() || !isTreeNode(kid)) continue;
      enter(kid);
    }
  } catch (const std::exception &) {
    return false;
  }
  return false;
}

QPDFObjectHandle PdfFile::find(int index) {
  QPDFObjectHandle h = root_;
  std::set<QPDFObjGen> path;
  for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
    if (!path.insert(h.getObjGen()).second) break;
    const Node *n = node(h);
    if (!n) break;
    bool down = false;
    for (size_t k = 0; k < n->kids.size(); ++k) {
      if (index < n->counts[k]) {
        if (!isTreeNode(n->kids[k])) return index == 0 ? n->kids[k] : QPDFObjectHandle::newNull();
        if (n->kidsTakenForPages) break;
        h = n->kids[k];
        down = true;
        break;
      }
      index -= n->counts[k];
    }
    if (!down) break;
  }
  return QPDFObjectHandle::newNull();
}

void PdfFile::readWhole() {
  nodes_.clear();
  pageIndex_.clear();
  pages_ = QPDFPageDocumentHelper(pdf_).getAllPages();
  for (size_t i = 0; i < pages_.size(); ++i)
    pageIndex_.emplace(pages_[i].getObjectHandle().getObjGen(), static_cast<int>(i));
  whole_ = true;
  frames_.clear();
}

QPDFPageObjectHelper PdfFile::page(int index) {
  if (!whole_) {
    QPDFObjectHandle h = index >= 0 && index < count_ ? find(index) : QPDFObjectHandle::newNull();
    if (h.isDictionary()) return QPDFPageObjectHelper(h);
    // Somewhere below the counts do not add up: read the tree whole.
    readWhole();
  }
  if (index < 0 || index >= static_cast<int>(pages_.size())) return QPDFPageObjectHelper(QPDFObjectHandle::newDictionary());
  return pages_[static_cast<size_t>(index)];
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
    QPDFObjectHandle h = this->page(page).getObjectHandle();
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

int PdfFile::pageIndex(QPDFObjGen page) {
  auto it = pageIndex_.find(page);
  if (it != pageIndex_.end()) return it->second;
  if (whole_) return -1;
  try {
    // Up the tree from the page: the pages before it are those under the
    // kids ahead of each node on the way.
    QPDFObjectHandle child = pdf_.getObject(page);
    if (!child.isDictionary() || isTreeNode(child)) return -1;
    int index = 0;
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
      QPDFObjectHandle parent = child.getKey("/Parent");
      const Node *n = parent.isIndirect() ? node(parent) : nullptr;
      if (!n) break;
      size_t k = 0;
      while (k < n->kids.size() && n->kids[k].getObjGen() != child.getObjGen()) index += n->counts[k++];
      if (k == n->kids.size()) break;
      if (parent.getObjGen() == root_.getObjGen()) {
        if (find(index).getObjGen() != page) break;
        pageIndex_.emplace(page, index);
        return index;
      }
      child = parent;
    }
    // A page whose parents do not lead back to the root by their counts.
    readWhole();
  } catch (const std::exception &) {
    return -1;
  }
  it = pageIndex_.find(page);
  return it == pageIndex_.end() ? -1 : it->second;
}
