/*
 * Builds the PDF fixtures shared by the reader tests. files() writes every generated book into one
 * temporary directory on its first call and hands back the same paths after that. textCase()
 * writes one file per text case when it is first asked for and keeps it in a map. open() blocks
 * until the shared engine has opened a path. EngineHold queues a job on the shared engine that
 * does not finish until release() is called.
 */
#include "pdf_fixture.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace pdftest {

// State shared by the held job and release(): open is read and written only under mutex, and
// changed wakes the waiting job.
struct EngineHold::Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
};

// The lambda captures its own copy of the shared_ptr, so the gate lives as long as the queued job
// does, even if this EngineHold is destroyed first. The returned job is discarded.
EngineHold::EngineHold() : gate_(std::make_shared<Gate>()) {
  // Ahead of every search turn and of renders queued after it.
  (void)PdfEngine::shared().submit<int>(PdfPriority::Visible, [gate = gate_]() {
    std::unique_lock lock(gate->mutex);
    // The predicate form of wait checks open before sleeping and after every wake-up. A release()
    // that comes before the job starts is therefore not lost, and a spurious wake-up does not end
    // the wait.
    gate->changed.wait(lock, [&gate] { return gate->open; });
    return 0;
  });
}

// open is set under the lock before notify_all. The waiter then either sees it on its check or is
// already waiting when the notify comes. A second call only sets open again.
void EngineHold::release() {
  std::lock_guard lock(gate_->mutex);
  gate_->open = true;
  gate_->changed.notify_all();
}

QList<QStringList> searchPages() {
  // Long filler lines keep every text page an ordinary page of horizontal lines.
  const QStringList filler{
      QStringLiteral("Reading opens doors to distant lands and keeps the memory of a people alive"),
      QStringLiteral("A library is a garden carried in the pocket, said the old gardener to his son"),
      QStringLiteral("Every page turned is a small journey taken without leaving the chair at home")};
  return {
      // Page 1: the word on the first and the last line.
      QStringList{QStringLiteral("Lantern at the first line")} + filler + QStringList{QStringLiteral("closing with a lantern")},
      // Page 2: a phrase broken across two lines, Persian forms.
      QStringList{QStringLiteral("the quick brown"), QStringLiteral("fox jumps")} + filler +
          QStringList{QStringLiteral("کتاب یک دو سه چهار پنج شش هفت هشت نه ده"), QStringLiteral("می‌خواهم کتابی تازه بخوانم و بنویسم")},
      // Page 3: Arabic yeh and kaf, tatweel.
      filler + QStringList{QStringLiteral("كتاب علي در خانه و باغ و کوه و دشت"), QStringLiteral("کـتـاب بزرگ و زیبای شهر ما")},
      // Page 4: a picture only.
      {},
      // Page 5: the word once more.
      filler + QStringList{QStringLiteral("Another LANTERN")},
  };
}

const Files &files() {
  // Function-local statics are initialised once. dir is built before f, so it is destroyed after
  // f, and the directory stays in place while the paths are in use.
  static QTemporaryDir dir;
  static Files f = [] {
    Files out;
    auto path = [](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    out.book12 = path("book12.pdf");
    out.book300 = path("book300.pdf");
    out.links = path("links.pdf");
    out.zeroPages = path("zero.pdf");
    out.notPdf = path("not.pdf");
    out.password = path("password.pdf");
    out.oddSizes = path("odd.pdf");
    out.search = path("search.pdf");
    out.compact4 = path("compact4.pdf");
    // The && chain stops at the first writer that fails, so the files after it are not written. A
    // failure only logs a warning, and the paths are returned all the same.
    bool ok = pdfgen::writeBook(out.book12, 12, {5, 9}) && pdfgen::writeBook(out.book300, 300, {}, 4) &&
              pdfgen::writeLinks(out.links) && pdfgen::writeZeroPages(out.zeroPages) &&
              pdfgen::writeNotPdf(out.notPdf) && pdfgen::writePasswordProtected(out.password) &&
              pdfgen::writeOddSizes(out.oddSizes) && pdfgen::writeCompactBook(out.compact4, 4);
    QList<pdfgen::Page> pages;
    for (const QStringList &lines : searchPages()) {
      pdfgen::Page p;
      p.lines = lines;
      // An empty line list, page 4 of searchPages(), becomes an image-only page.
      p.imageOnly = lines.isEmpty();
      pages << p;
    }
    ok = ok && pdfgen::writePages(out.search, pages);
    if (!ok) qWarning("pdftest: a fixture file could not be written");
    return out;
  }();
  return f;
}

QRectF TextCaseFile::box(const QString &word, int n) const {
  for (const pdfgen::DrawnWord &w : words)
    if (w.text == word && n-- == 0) return w.box;
  return {};
}

const TextCaseFile &textCase(pdfgen::TextCase c) {
  static QTemporaryDir dir;
  // Cached per case. A case whose file failed to write stays cached, and the warning is not
  // repeated. References returned earlier stay valid because std::map nodes never move when other
  // cases are added.
  static std::map<pdfgen::TextCase, TextCaseFile> made;
  auto it = made.find(c);
  if (it == made.end()) {
    TextCaseFile f;
    f.path = dir.filePath(QStringLiteral("case%1.pdf").arg(int(c)));
    if (!pdfgen::writeTextCases(f.path, {c}, &f.words)) qWarning("pdftest: a text case file could not be written");
    it = made.emplace(c, f).first;
  }
  return it->second;
}

std::shared_ptr<PdfDocument> open(const QString &path) {
  PdfOpenResult r = await(PdfEngine::shared().open(path));
  return r.document;
}

}  // namespace pdftest
