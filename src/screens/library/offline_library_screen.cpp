#include "screens/library/offline_library_screen.h"

#include "core/settings.h"
#include "screens/library/library_grids.h"
#include "screens/library/library_sections.h"
#include "utils/utils.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QString columnText(const DbRow &row, const char *column) {
  const QVariant v = row.value(QLatin1String(column));
  return v.isNull() ? QString() : v.toString();
}

// A stored book: its cover kept on disk, the name and the publisher.
class OfflineBookTile final : public library::BookTile {
public:
  OfflineBookTile(const DbRow &row, QWidget *parent) : BookTile(parent), row_(row) {
    setObjectName(QStringLiteral("offlineBookTile"));
    radius_ = 16;
    coverTopRadius_ = 10;
    brokenCoverSign_ = true;
    setCoverFile(QDir(settings::dataDir()).filePath(QStringLiteral("images/") + columnText(row, "id") +
                                                    QStringLiteral(".jpg")));
  }
  [[nodiscard]] const DbRow &row() const { return row_; }

protected:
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
    : QWidget(parent) {
  setObjectName(QStringLiteral("offlineLibrary"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (isLoading) {
    box->addWidget(new LoadingWidget(this));
  } else if (errorText) {
    // Nothing to retry without the network; the library reads again when opened again.
    box->addWidget(new AppErrorWidget([] {}, this), 0, Qt::AlignCenter);
  } else if (downloadedBooks.isEmpty()) {
    box->addWidget(centredText(QString::fromUtf8(emptyText), this));
  } else {
    box->setContentsMargins(16, 16, 16, 16);
    box->addWidget(new OfflineBookBuilderWidget(std::move(downloadedBooks), Utils::isAppDirectionRTL(), this));
  }
}

OfflineBookBuilderWidget::OfflineBookBuilderWidget(QList<DbRow> bookRows, bool isRtl, QWidget *parent)
    : QWidget(parent), bookRows_(std::move(bookRows)), isRtl_(isRtl) {
  setObjectName(QStringLiteral("offlineGrid"));
  auto *grid = new library::BookGrid;
  for (const DbRow &row : bookRows_) grid->addCell(bookItem_(row));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(new library::FitWidthScroll(grid, this));
}

QWidget *OfflineBookBuilderWidget::bookItem_(const DbRow &row) {
  auto *tile = new OfflineBookTile(row, nullptr);
  tile->setLayoutDirection(isRtl_ ? Qt::RightToLeft : Qt::LeftToRight);
  connect(tile, &library::BookTile::tapped, tile, [tile] { openOfflineRow(tile, tile->row()); });
  return tile;
}

void openOfflineRow(QWidget *context, const DbRow &row) {
  Q_UNUSED(context);
  Q_UNUSED(row);
}
