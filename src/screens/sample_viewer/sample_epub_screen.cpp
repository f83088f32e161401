#include "screens/sample_viewer/sample_epub_screen.h"

#include "core/html_tree.h"
#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/sample_chrome.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/sample_viewer/sample_html_viewer.h"
#include "services/book_database.h"

#include <algorithm>

namespace {
constexpr int kSnippetContext = 50;

EpubBookModel::Options sampleModelOptions() {
  EpubBookModel::Options o;
  o.readsHighlights = false;
  o.queuesProgress = false;
  o.search = &SampleEpubScreen::searchInBook;
  return o;
}

// Entities read as the characters they stand for. Every "<" is escaped
// first, so the parse can make text only, never an element.
QString decodeEntities(const QString &text) {
  if (!text.contains(QLatin1Char('&'))) return text;
  QString source = text;
  source.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  // The leading mark keeps white space at the start, which a parse drops.
  const html::Document doc = html::Document::parse(QStringLiteral("<!DOCTYPE html><body>.") + source);
  const html::Node *body = doc.body();
  return body ? body->textContent().mid(1) : text;
}
}  // namespace

// ---------------------------------------------------------------- chapter view

SampleEpubChapterView::SampleEpubChapterView(EpubBookModel *model, QWidget *parent)
    : EpubChapterViewBase(model, parent), viewer_(new SampleHtmlViewer(this)) {
  setObjectName(QStringLiteral("sampleEpubChapterView"));
  placeViewer(viewer_, viewer_->textView()->viewport());
}

void SampleEpubChapterView::showChapter() {
  if (model_->isLoading() || model_->chapterCount() == 0) return;
  const int index = model_->currentChapterIndex();
  drawnHtml_ = model_->preparedChapter(index);
  // No highlights and no keyword: the renderer gets the text, the sample's
  // key for its footnotes, and the chapter.
  viewer_->setPage(drawnHtml_, settings_, model_->bookId(), index, QString(), model_->db());
  drawn_ = index;
  Q_EMIT chapterDrawn(index);
}

// ---------------------------------------------------------------- screen

SampleEpubScreen::SampleEpubScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db,
                                   QWidget *parent)
    : EpubReaderBase(db, parent) {
  setObjectName(QStringLiteral("sampleEpubScreen"));
  book_ = new EpubBookModel(std::move(filePath), std::move(bookId), std::move(data), sampleModelOptions(), this);
  buildChrome(sample_chrome::options(chromeOptions()), ReaderDrawerOptions::sampleEpub());
  view_ = new SampleEpubChapterView(book_);
  open(view_);
}

SampleEpubScreen::~SampleEpubScreen() = default;

void SampleEpubScreen::saveLastPage(BookDatabase *db, const QString &bookId, int index) {
  EpubBookModel::saveLastPage(db, bookId, QString(), index, false);
}

// ---------------------------------------------------------------- search

QList<SampleEpubScreen::SearchResult> SampleEpubScreen::searchInBook(const QStringList &chapters, const QString &text,
                                                                     int firstIndex) {
  QList<SearchResult> results;
  if (text.isEmpty()) return results;
  for (qsizetype i = 0; i < chapters.size(); ++i) {
    const QString plain = decodeEntities(epub_reader::stripTags(chapters.at(i)));
    const qsizetype at = plain.indexOf(text, 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    const qsizetype from = std::max<qsizetype>(0, at - kSnippetContext);
    const qsizetype to = std::min<qsizetype>(plain.size(), at + text.size() + kSnippetContext);
    results << SearchResult{firstIndex + static_cast<int>(i), plain.mid(from, to - from)};
  }
  return results;
}

QString SampleEpubScreen::searchHighlightText(const QString &snippet, const QString &text) {
  static const QString open = QStringLiteral("<span style=\"background-color: yellow; font-weight: bold;\">");
  static const QString close = QStringLiteral("</span>");
  if (text.isEmpty()) return html::escape(snippet, false);
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = snippet.indexOf(text, from, Qt::CaseInsensitive);
    if (at < 0) break;
    out += html::escape(QStringView(snippet).mid(from, at - from), false);
    out += open;
    out += html::escape(QStringView(snippet).mid(at, text.size()), false);
    out += close;
    from = at + text.size();
  }
  out += html::escape(QStringView(snippet).mid(from), false);
  return out;
}
