/*
 * Builds the offline library. The screen picks one body from the flags it is given: a loading
 * widget, an error widget, an empty text, or a scrolling grid of stored-book tiles, with an
 * optional retry bar above. Each tile takes its cover from a stored file, paints the name, a
 * divider and the publisher, and calls openOfflineRow when tapped or activated. That function
 * first tries to read the row as a stored sample, naming its archive from the id and real_id
 * columns and taking its kind from the archive's entries; otherwise it hands the row to the
 * stored-book opener. bookFileHere uses the same naming to check that a row's archive exists.
 */
#include "screens/library/offline_library_screen.h"

#include "core/localization.h"
#include "core/settings.h"
#include "core/zip_archive.h"
#include "services/book_image_service.h"
#include "services/book_archive.h"
#include "screens/library/library_grids.h"
#include "screens/library/library_sections.h"
#include "utils/utils.h"
#include "widgets/drag_scroll.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// A NULL column value becomes an empty string.
QString columnText(const DbRow &row, const char *column) {
  const QVariant v = row.value(QLatin1String(column));
  return v.isNull() ? QString() : v.toString();
}

// A stored book: its cover kept on disk, the name and the publisher.
class OfflineBookTile final : public library::BookTile {
public:
  // The row is kept by value, so the tile can paint and open it on its own.
  OfflineBookTile(const DbRow &row, QWidget *parent) : BookTile(parent), row_(row) {
    setObjectName(QStringLiteral("offlineBookTile"));
    radius_ = 16;
    coverTopRadius_ = 10;
    brokenCoverSign_ = true;
    // The cover is looked up as the row's id plus ".jpg"; nullopt means no cover is stored.
    const std::optional<QString> cover = BookImageService::localFilePath_(columnText(row, "id") + QStringLiteral(".jpg"));
    if (cover) setCoverFile(*cover);
    else setCoverAddress(QString());  // no cover stored: the broken-picture sign
  }
  [[nodiscard]] const DbRow &row() const { return row_; }

protected:
  // The weights give two thirds of the panel to the name (up to three lines) and one third to the
  // publisher. The divider's fixed 7 pixels come on top of these shares, so drawPanel cuts the
  // publisher's box short by that much.
  std::vector<library::PanelItem> panelItems() const override {
    library::PanelItem name;
    name.text = columnText(row_, "name");
    name.font = library::appFont(QStringLiteral("yekan"), 14, QFont::DemiBold);
    name.maxLines = 3;
    name.weight = 2.0 / 3.0;
    library::PanelItem divider;
    divider.kind = library::PanelItem::Divider;
    library::PanelItem publisher;
    publisher.text = columnText(row_, "publisher");
    publisher.font = library::appFont(QStringLiteral("yekan"), 10);
    publisher.color = QColor(0xFF555555);
    publisher.weight = 1.0 / 3.0;
    return {name, divider, publisher};
  }

private:
  DbRow row_;
};

// Says that the service did not answer, with a retry icon beside it.
QWidget *retryBar(const PullToRefresh::Action &onRetry, QWidget *parent) {
  auto *bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("offlineRetryBar"));
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 8, 16, 0);
  auto *text = new QLabel(loc::t("network_error_try_again"), bar);
  text->setFont(library::appFont(QStringLiteral("sans"), 14));
  text->setStyleSheet(QStringLiteral("color: #009883;"));
  auto *retry = new RetryButton(bar);
  retry->setToolTip(loc::t("network_error_try_again"));
  // The action is copied into the lambda, so it stays valid after the caller's copy goes away.
  QObject::connect(retry, &QAbstractButton::clicked, bar, [onRetry] { onRetry(); });
  row->addStretch(1);
  row->addWidget(text);
  row->addWidget(retry);
  row->addStretch(1);
  return bar;
}

QLabel *centredText(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("offlineEmpty"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(library::appFont(QStringLiteral("sans"), 16));
  return label;
}
}  // namespace

OfflineLibraryScreen::OfflineLibraryScreen(QList<DbRow> downloadedBooks, bool isLoading,
                                           std::optional<QString> errorText, QWidget *parent)
    : OfflineLibraryScreen(std::move(downloadedBooks), isLoading, std::move(errorText), {}, parent) {}

OfflineLibraryScreen::OfflineLibraryScreen(QList<DbRow> downloadedBooks, bool isLoading,
                                           std::optional<QString> errorText, PullToRefresh::Action onRetry,
                                           QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("offlineLibrary"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // The retry bar goes above whichever single body the branches below add.
  if (onRetry) box->addWidget(retryBar(onRetry, this));
  // Loading takes precedence over an error, and an error over the book list, whatever the list
  // holds.
  if (isLoading) {
    box->addWidget(new LoadingWidget(this));
  } else if (errorText) {
    // The stored books could not be read; the library reads them again when opened again.
    box->addWidget(new AppErrorWidget([] {}, this), 0, Qt::AlignCenter);
  } else if (downloadedBooks.isEmpty()) {
    QLabel *empty = centredText(QString::fromUtf8(emptyText), this);
    // Without a retry there is nothing to pull for, so the label is placed directly.
    if (!onRetry) {
      box->addWidget(empty);
    } else {
      // Pulled down like the grid: the empty text fills a scroll view.
      auto *page = new QWidget;
      auto *column = new QVBoxLayout(page);
      column->addStretch(1);
      column->addWidget(empty);
      column->addStretch(1);
      auto *scroll = new library::FitWidthScroll(page);
      // The page is at least 300 tall, with the label centred between two stretches.
      page->setMinimumHeight(300);
      box->addWidget(new PullToRefresh(scroll, onRetry, this), 1);
    }
  } else {
    // The direction comes from the app-wide setting, not from this widget's layout direction.
    auto *grid = new OfflineBookBuilderWidget(std::move(downloadedBooks), Utils::isAppDirectionRTL(), onRetry, this);
    auto *margin = new QVBoxLayout;
    margin->setContentsMargins(16, 16, 16, 16);
    margin->addWidget(grid);
    box->addLayout(margin, 1);
  }
}

OfflineBookBuilderWidget::OfflineBookBuilderWidget(QList<DbRow> bookRows, bool isRtl, QWidget *parent)
    : OfflineBookBuilderWidget(std::move(bookRows), isRtl, {}, parent) {}

OfflineBookBuilderWidget::OfflineBookBuilderWidget(QList<DbRow> bookRows, bool isRtl, PullToRefresh::Action onPull,
                                                   QWidget *parent)
    : QWidget(parent), bookRows_(std::move(bookRows)), isRtl_(isRtl) {
  setObjectName(QStringLiteral("offlineGrid"));
  auto *grid = new library::BookGrid;
  // The factory captures this and reads bookRows_ by index, so each tile is built from the row at
  // the same position.
  grid->setItems(int(bookRows_.size()), [this](int i) { return bookItem_(bookRows_.at(i)); });
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  auto *scroll = new library::FitWidthScroll(grid);
  if (onPull) {
    box->addWidget(new PullToRefresh(scroll, std::move(onPull), this));
  } else {
    // Without a pull action, vertical drag scrolling is attached to the scroll view instead.
    new DragScroll(scroll, Qt::Vertical);
    box->addWidget(scroll);
  }
}

QWidget *OfflineBookBuilderWidget::bookItem_(const DbRow &row) {
  auto *tile = new OfflineBookTile(row, nullptr);
  tile->setLayoutDirection(isRtl_ ? Qt::RightToLeft : Qt::LeftToRight);
  // Both signals open the same row; the tile is the connection context, so the connections end
  // when the tile does.
  connect(tile, &library::BookTile::tapped, tile, [tile] { openOfflineRow(tile, tile->row()); });
  connect(tile, &library::BookTile::activated, tile, [tile] { openOfflineRow(tile, tile->row()); });
  return tile;
}

namespace {
// A sample's row: its key is the book key followed by "000000", and its
// "real_id" is "00" and the document id (PDF and EPUB) or the document id
// followed by "000000" (text). Its archive is the document id followed by
// ".zip000000"; a row whose sample archive is not there is no sample.
struct SampleRow {
  QString archivePath;
  qint64 bookKey = 0;
  // 1 for text, 2 for PDF and 3 for EPUB, set from the archive's chosen entry in sampleRow.
  int fileType = 0;
  // Given to the sample opener: the document id, the book key as web_id, and the title without its
  // leading sample word.
  QVariantMap map;
};

const QString kSampleKeySuffix = QStringLiteral("000000");

// What a sample's row names: its archive, its document and its book.
struct SampleNames {
  QString archivePath;
  QString documentId;
  QString bookKey;
};

// The word for "sample" in this language first, then in every other.
QStringList sampleWords() {
  // Built once, on the first call, from every supported locale's file, with empty and repeated
  // words dropped. The current language's word is put in front on each call, so it may also appear
  // among the others.
  static const QStringList others = [] {
    QStringList out;
    for (const AppLocale &locale : Localization::supportedLocales()) {
      const QString word = Localization::loadFile(locale).value(QStringLiteral("sample"));
      if (!word.isEmpty() && !out.contains(word)) out << word;
    }
    return out;
  }();
  return QStringList{loc::t("sample")} + others;
}

// Nullopt when the row is no sample's.
std::optional<SampleNames> sampleNames(const DbRow &row) {
  const QString key = columnText(row, "id");
  const QString realId = columnText(row, "real_id");
  // The key must be longer than the suffix and end with it. Example: id "12345000000" gives book
  // key "12345", while "000000" alone is rejected.
  if (key.size() <= kSampleKeySuffix.size() || !key.endsWith(kSampleKeySuffix)) return std::nullopt;
  SampleNames names;
  // Example: real_id "00678" or "678000000" gives document id "678"; a real_id matching neither
  // leaves the id empty for archiveFileName to judge.
  if (realId.startsWith(QLatin1String("00"))) names.documentId = realId.mid(2);
  else if (realId.endsWith(kSampleKeySuffix)) names.documentId = realId.chopped(kSampleKeySuffix.size());
  names.bookKey = key.chopped(kSampleKeySuffix.size());
  const QString name = bookarchive::archiveFileName(names.documentId, true);
  // The row is rejected when no archive name results or isDigits rejects the book key; this keeps
  // toLongLong in sampleRow reading a number.
  if (name.isEmpty() || !bookarchive::isDigits(names.bookKey)) return std::nullopt;
  names.archivePath = QDir(settings::dataDir()).filePath(name);
  return names;
}

std::optional<SampleRow> sampleRow(const DbRow &row) {
  const std::optional<SampleNames> names = sampleNames(row);
  // A sample whose archive file is absent counts as no sample, and openOfflineRow then opens the
  // row as a stored book.
  if (!names || !QFileInfo::exists(names->archivePath)) return std::nullopt;
  SampleRow sample;
  sample.archivePath = names->archivePath;
  const QString &bookKey = names->bookKey;
  const QString &documentId = names->documentId;
  // The kind of book comes from the archive, as for a stored book.
  QString why;
  const auto archive = ZipArchive::open(sample.archivePath, bookarchive::archiveLimits(), &why);
  if (!archive) {
    qWarning().noquote() << "Cannot open the stored sample:" << why;
    return std::nullopt;
  }
  switch (bookarchive::chooseOfflineEntry(archive->names()).kind) {
  case bookarchive::BookKind::Text: sample.fileType = 1; break;
  case bookarchive::BookKind::Pdf: sample.fileType = 2; break;
  case bookarchive::BookKind::Epub: sample.fileType = 3; break;
  // An archive with no entry that chooseOfflineEntry accepts is no sample either.
  case bookarchive::BookKind::None: return std::nullopt;
  }
  sample.bookKey = bookKey.toLongLong();
  // The stored name carries the word for "sample" already, in the language
  // of the day it was downloaded; the opening adds it again.
  QString title = columnText(row, "name");
  for (const QString &word : sampleWords()) {
    // Example: with a word W, the title "W Title" becomes "Title". Only the first matching word is
    // stripped, and only when a space follows it.
    if (!title.startsWith(word + QLatin1Char(' '))) continue;
    title = title.mid(word.size() + 1);
    break;
  }
  sample.map = {{QStringLiteral("id"), documentId}, {QStringLiteral("web_id"), bookKey}, {QStringLiteral("title"), title}};
  return sample;
}
}  // namespace

bool bookFileHere(const DbRow &row) {
  const std::optional<SampleNames> sample = sampleNames(row);
  // Samples are checked at their archive path, other rows at the save path of their real_id; an
  // empty path counts as absent.
  const QString path = sample ? sample->archivePath : Utils::getSavePath_(columnText(row, "real_id"));
  return !path.isEmpty() && QFileInfo::exists(path);
}

void openOfflineRow(QWidget *context, const DbRow &row) {
  // Only a row that passes every sample test opens as a sample; any other row goes to the
  // stored-book opener with its real_id, id and the whole row.
  if (const std::optional<SampleRow> sample = sampleRow(row)) {
    QCoro::Task<void> opening =
        Utils::unzipFileSample(context, sample->archivePath, sample->fileType, sample->bookKey, sample->map);
    Q_UNUSED(opening);  // runs on; its failures reach the console
    return;
  }
  QCoro::Task<void> opening =
      Utils::openOfflineBook(context, columnText(row, "real_id"), columnText(row, "id"), row);
  Q_UNUSED(opening);
}
