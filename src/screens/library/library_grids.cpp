#include "screens/library/library_grids.h"

#include "core/json.h"
#include "core/localization.h"
#include "core/router.h"
#include "services/favorite_service.h"
#include "utils/price.h"
#include "utils/utils.h"
#include "widgets/file_downloader.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QtMath>
#include <cmath>

namespace library {
namespace {
constexpr qreal kRowGap = 15;
constexpr qreal kColumnGap = 10;
constexpr qreal kVerticalMargin = 7.5;
constexpr qreal kAspect = 0.6;  // width to height

QString publisherTitle(const QJsonObject &document) {
  return json::text(json::object(document, QStringLiteral("publisher")), QStringLiteral("title"));
}

QString firstAuthor(const QJsonObject &document) {
  const QJsonArray authors = json::array(json::object(document, QStringLiteral("authors")), QStringLiteral("data"));
  return authors.isEmpty() ? QString() : json::text(json::object(authors.first()), QStringLiteral("title"));
}

QFont readingFont(bool rtl) { return appFont(rtl ? QStringLiteral("sans") : QStringLiteral("yekan"), 10, QFont::DemiBold); }

PanelItem text(const QString &t, const QFont &f, int maxLines = 1, QColor color = QColor(titleColor)) {
  PanelItem item;
  item.text = t;
  item.font = f;
  item.maxLines = maxLines;
  item.color = color;
  return item;
}

PanelItem divider() {
  PanelItem item;
  item.kind = PanelItem::Divider;
  return item;
}

PanelItem progress(double share, bool fromRight, int height) {
  PanelItem item;
  item.kind = PanelItem::Progress;
  item.share = share;
  item.fillFromRight = fromRight;
  item.height = height;
  return item;
}

// The file-type badge, 5 from the left at the top.
void addBadge(QWidget *tile, const QJsonObject &document) {
  QWidget *badge = Utils::setIconType(static_cast<int>(json::integer(document, QStringLiteral("is_pdf"))),
                                      static_cast<int>(json::integer(document, QStringLiteral("file_type"))), tile);
  badge->move(5, 0);
}

// A tile of the grid of all bought books.
class LibraryBookTile final : public BookTile {
public:
  LibraryBookTile(const QJsonObject &record, QWidget *parent) : BookTile(parent), record_(record) {
    setObjectName(QStringLiteral("libraryBookTile"));
    coverTopRadius_ = 10;
    setCoverAddress(json::text(record, QStringLiteral("image")));
    addBadge(this, record);
  }

protected:
  std::vector<PanelItem> panelItems() const override {
    return {text(json::text(record_, QStringLiteral("title")), appFont(QStringLiteral("yekan"), 14, QFont::DemiBold), 2),
            text(firstAuthor(record_), appFont(QStringLiteral("yekan"), 11), 1, QColor(0xFF555555)),
            text(publisherTitle(record_), appFont(QStringLiteral("yekan"), 10), 1, QColor(0xFF555555)), divider(),
            text(readPagesText(record_), readingFont(rtl()))};
  }

private:
  QJsonObject record_;
};

// A tile of the downloaded-books grid.
class ReadBookTile final : public BookTile {
public:
  ReadBookTile(const QJsonObject &record, QWidget *parent) : BookTile(parent), record_(record) {
    setObjectName(QStringLiteral("readBookTile"));
    setCoverAddress(json::text(record, QStringLiteral("image")));
  }

protected:
  std::vector<PanelItem> panelItems() const override {
    return {text(json::text(record_, QStringLiteral("title")), appFont(QStringLiteral("yekan"), 14, QFont::DemiBold)),
            text(QString(), appFont(QStringLiteral("yekan"), 6)),
            text(publisherTitle(record_), appFont(QStringLiteral("yekan"), 10), 1, QColor(0xFF555555)), divider(),
            text(readPagesText(record_), readingFont(rtl())),
            // This grid's bar fills from the left in a right-to-left interface.
            progress(readShare(record_), !rtl(), 5)};
  }

private:
  QJsonObject record_;
};

// An item of the study strip: the record's "document" and its "page".
class StudyBookTile final : public BookTile {
public:
  StudyBookTile(const QJsonObject &record, QWidget *parent) : BookTile(parent), record_(record) {
    setObjectName(QStringLiteral("studyBookTile"));
    radius_ = 16;
    const QJsonObject document = documentOf(record);
    setCoverAddress(json::text(document, QStringLiteral("image")));
    addBadge(this, document);
  }

protected:
  std::vector<PanelItem> panelItems() const override {
    const QJsonObject document = documentOf(record_);
    return {text(json::text(document, QStringLiteral("title")), appFont(QStringLiteral("yekan"), 14, QFont::DemiBold)),
            text(publisherTitle(document), appFont(QStringLiteral("yekan"), 10), 1, QColor(0xFF555555)), divider(),
            text(readPagesText(record_), readingFont(rtl())), progress(readShare(record_), rtl(), 8)};
  }

private:
  QJsonObject record_;
};

// A favourite: the document page on a tap, the bookmark toggles it.
class FavoriteBookTile final : public BookTile {
public:
  FavoriteBookTile(const QJsonObject &record, QWidget *parent)
      : BookTile(parent), record_(record), document_(documentOf(record)) {
    setObjectName(QStringLiteral("favoriteBookTile"));
    shadow_ = true;
    coverTopRadius_ = 15;
    setCoverAddress(json::text(document_, QStringLiteral("image")));
    setMouseTracking(true);
  }

  [[nodiscard]] QRectF bookmarkRect() const { return actionRect_(true); }
  // Whether the star row has a line of its own, and whether the cart icon
  // gives its room to the price, at the tile's present size.
  [[nodiscard]] bool starsOwnRow() const { return starsOwnRow_(panelRect().adjusted(8, 6, -8, -4)); }
  [[nodiscard]] bool cartShown() const { return cartShown_(); }

protected:
  // The panel takes 38 % of the tile, more on a small tile: the title, the
  // publisher, the stars and the price stay readable (at most half the tile).
  QRectF coverRect() const override { return QRectF(0, 0, width(), height() - panelHeight_()); }
  QRectF panelRect() const override {
    const qreal h = panelHeight_();
    return QRectF(0, height() - h, width(), h);
  }

  std::vector<PanelItem> panelItems() const override {
    return {text(json::text(document_, QStringLiteral("title")), titleFont_()),
            text(QString(), appFont(QStringLiteral("yekan"), 6)),
            text(publisherTitle(document_), publisherFont_(), 1, QColor(0xFF555555))};
  }

  QStringList texts() const override {
    return BookTile::texts() << json::text(document_, QStringLiteral("rate")) << priceText_();
  }

  // Texts from the top; the star row, a divider and the action bar from the
  // bottom. A tile too low for a row of stars of their own sets them at the
  // end of the publisher's line.
  void paintPanel(QPainter &p, const QRectF &area) override {
    const QRectF bar = barRect_();
    const bool rtlNow = rtl();
    const bool ownRow = starsOwnRow_(area);
    if (ownRow) {
      drawPanel(p, QRectF(area.left(), area.top(), area.width(), qMax<qreal>(0, bar.top() - 34 - area.top())),
                panelItems(), rtlNow);
      drawStars_(p, QRectF(area.left(), bar.top() - 30, area.width(), 20), rtlNow);
    } else {
      const qreal titleHeight = QFontMetricsF(titleFont_()).height();
      drawPanel(p, QRectF(area.left(), area.top(), area.width(), titleHeight), {panelItems().front()}, rtlNow);
      const QRectF row(area.left(), area.top() + titleHeight + 2, area.width(), 20);
      const qreal starsWidth = drawStars_(p, row, !rtlNow);  // at the row's end
      drawPanel(p, QRectF(row.left() + (rtlNow ? starsWidth + 4 : 0), row.top(), row.width() - starsWidth - 4, row.height()),
                {panelItems().back()}, rtlNow);
    }
    p.fillRect(QRectF(area.left(), bar.top() - 5, area.width(), 1), QColor(0xFFE0E0E0));
    drawBookmark(p, actionRect_(true), QColor(brandColor));
    const bool cart = cartShown_();
    if (cart) {
      QSvgRenderer icon(QStringLiteral(":/assets/icons/cart_ic_prim.svg"));
      if (icon.isValid()) icon.render(&p, actionRect_(false));
    }
    const QFont priceFont = priceFont_(priceRoom_(cart));
    p.setFont(priceFont);
    p.setPen(QColor(titleColor));
    p.drawText(bar, int((rtlNow ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter),
               QFontMetrics(priceFont).elidedText(priceText_(), Qt::ElideRight, priceRoom_(cart)));
  }

  void mouseMoveEvent(QMouseEvent *event) override {
    setToolTip(actionRect_(true).contains(event->position()) ? loc::t("bookmarked_books") : QString());
    BookTile::mouseMoveEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (actionRect_(true).adjusted(-4, -4, 4, 4).contains(event->position())) {
      toggleFavorite_();
      return;
    }
    if (actionRect_(false).contains(event->position())) return;  // the cart icon does nothing
    openDocument_();
  }
  void keyPressEvent(QKeyEvent *event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      openDocument_();
      return;
    }
    BookTile::keyPressEvent(event);
  }

private:
  QString priceText_() const {
    return price::of(document_, price::Suffix::Toman).price;
  }
  QFont rateFont_() const { return appFont(rtl() ? QStringLiteral("sans") : QStringLiteral("yekan"), 12); }
  static QFont titleFont_() { return appFont(QStringLiteral("yekan"), 14, QFont::DemiBold); }
  static QFont publisherFont_() { return appFont(QStringLiteral("yekan"), 12); }
  // Room below the texts down to the bar: the stars' own row needs 30 more.
  bool starsOwnRow_(const QRectF &area) const {
    const qreal texts = QFontMetricsF(titleFont_()).height() + QFontMetricsF(appFont(QStringLiteral("yekan"), 6)).height() +
                        QFontMetricsF(publisherFont_()).height();
    return area.top() + texts + 30 <= barRect_().top() - 6;
  }
  // The title, the publisher's line with the stars, the divider and the
  // bar, with the panel's insets.
  qreal panelHeight_() const {
    const qreal needed = 6 + QFontMetricsF(titleFont_()).height() + 2 + 20 + 4 + 6 + 24 + 6 + 4;
    return qMin(height() * 0.5, qMax(height() * 0.38, needed));
  }
  // The price keeps its digits: it is set smaller first, down to 10, and the
  // cart icon (which does nothing) gives way before the price is cut.
  int priceRoom_(bool cart) const { return int(qMax<qreal>(0, barRect_().width() - (cart ? 56 : 30))); }
  QFont priceFont_(int room) const {
    QFont f = appFont(rtl() ? QStringLiteral("sans") : QStringLiteral("yekan"), 14);
    while (f.pixelSize() > 10 && QFontMetrics(f).horizontalAdvance(priceText_()) > room) f.setPixelSize(f.pixelSize() - 1);
    return f;
  }
  bool cartShown_() const {
    const QFont f = priceFont_(priceRoom_(true));
    return f.pixelSize() >= 12 && QFontMetrics(f).horizontalAdvance(priceText_()) <= priceRoom_(true);
  }
  // The star and the rate from the row's start (or its end); the width used.
  qreal drawStars_(QPainter &p, const QRectF &row, bool fromRight) const {
    const QString rate = json::text(document_, QStringLiteral("rate"));
    p.setFont(rateFont_());
    const qreal rateWidth = QFontMetricsF(rateFont_()).horizontalAdvance(rate);
    const QRectF star(fromRight ? row.right() - 20 : row.left(), row.top(), 20, 20);
    // A full star above 2.5, else a half one.
    drawStar(p, star, QColor(0xFFFFC107), json::number(document_, QStringLiteral("rate")) > 2.5);
    p.setPen(QColor(0xFF555555));
    const QRectF rateText = fromRight ? QRectF(star.left() - 4 - rateWidth, row.top(), rateWidth, 20)
                                      : QRectF(star.right() + 4, row.top(), rateWidth, 20);
    p.drawText(rateText, int(Qt::AlignAbsolute | Qt::AlignVCenter | (fromRight ? Qt::AlignRight : Qt::AlignLeft)), rate);
    return 24 + rateWidth;
  }
  QRectF barRect_() const {
    const qreal w = width() * 0.9;
    return QRectF((width() - w) / 2, height() - 24 - 6, w, 24);
  }
  // The bookmark and the cart sit at the start of the bar, the price at its end.
  QRectF actionRect_(bool bookmark) const {
    const QRectF bar = barRect_();
    const qreal slot = 24;
    const qreal offset = bookmark ? 0 : slot + 2;
    const qreal x = rtl() ? bar.right() - slot - offset : bar.left() + offset;
    return QRectF(x, bar.top() + 0.5, bookmark ? slot : 23, 23);
  }
  void openDocument_() {
    if (Router *router = Router::instance())
      router->push(QStringLiteral("/document/") + json::text(document_, QStringLiteral("web_id")));
  }
  void toggleFavorite_() {
    FavoriteService service;
    QCoro::Task<std::optional<QJsonValue>> toggling =
        service.addToFavorite(json::text(document_, QStringLiteral("id")), this);
    Q_UNUSED(toggling);  // not reloaded: the notice tells the outcome, a removal takes the tile away
  }

  QJsonObject record_;
  QJsonObject document_;
};
}  // namespace

// --------------------------------------------------------------------- grid

BookGrid::BookGrid(QWidget *parent) : QWidget(parent), ahead_(new QTimer(this)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  ahead_->setInterval(0);
  connect(ahead_, &QTimer::timeout, this, &BookGrid::makeAhead);
}

int BookGrid::columnsForWidth(int width) {
  if (width > 1200) return 7;
  if (width > 800) return 5;
  return 3;
}

QList<QWidget *> BookGrid::cells() const {
  QList<QWidget *> out;
  for (const QPointer<QWidget> &cell : cells_)
    if (cell) out << cell;
  return out;
}

int BookGrid::heightForWidth(int width) const {
  if (cells_.empty()) return int(2 * kVerticalMargin);
  const int columns = columnsForWidth(width);
  const qreal cellWidth = qMax<qreal>(1, (width - (columns - 1) * kColumnGap) / columns);
  const qreal cellHeight = cellWidth / kAspect;
  const int rows = int((qsizetype(cells_.size()) + columns - 1) / columns);
  return int(std::ceil(2 * kVerticalMargin + rows * cellHeight + (rows - 1) * kRowGap));
}

QSize BookGrid::sizeHint() const {
  const int w = width() > 0 ? width() : 600;
  return {w, heightForWidth(w)};
}

void BookGrid::setItems(int count, CellFactory factory) {
  for (QPointer<QWidget> &cell : cells_)
    if (cell) cell->deleteLater();
  factory_ = std::move(factory);
  cells_.assign(size_t(qMax(0, count)), nullptr);
  made_ = 0;
  updateGeometry();
  place();
}

void BookGrid::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

void BookGrid::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  followScrollArea();
  place();
}

bool BookGrid::event(QEvent *event) {
  if (event->type() == QEvent::LayoutDirectionChange) place();
  if (event->type() == QEvent::ParentChange) followScrollArea();
  return QWidget::event(event);
}

// The nearest scroll area above decides which rows are near; a scroll moves
// the view, and the rows it comes to are made before they are painted.
void BookGrid::followScrollArea() {
  QAbstractScrollArea *found = nullptr;
  for (QWidget *w = parentWidget(); w && !found; w = w->parentWidget()) found = qobject_cast<QAbstractScrollArea *>(w);
  if (found == area_) return;
  if (area_) disconnect(area_->verticalScrollBar(), nullptr, this, nullptr);
  area_ = found;
  if (area_) connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &BookGrid::makeNear);
}

QRect BookGrid::cellRect(int index) const {
  const int columns = columnsForWidth(width());
  const qreal cellWidth = qMax<qreal>(1, (width() - (columns - 1) * kColumnGap) / columns);
  const qreal cellHeight = cellWidth / kAspect;
  const int row = index / columns, column = index % columns;
  qreal x = column * (cellWidth + kColumnGap);
  if (layoutDirection() == Qt::RightToLeft) x = width() - x - cellWidth;
  const qreal y = kVerticalMargin + row * (cellHeight + kRowGap);
  return QRectF(x, y, cellWidth, cellHeight).toRect();
}

QWidget *BookGrid::make(int index) {
  QPointer<QWidget> &cell = cells_[size_t(index)];
  if (cell || !factory_) return cell;
  QWidget *made = factory_(index);
  if (!made) return nullptr;
  made->setParent(this);
  made->setGeometry(cellRect(index));
  made->show();
  cell = made;
  ++made_;
  return made;
}

void BookGrid::place() {
  for (qsizetype i = 0; i < qsizetype(cells_.size()); ++i)
    if (cells_[size_t(i)]) cells_[size_t(i)]->setGeometry(cellRect(int(i)));
  makeNear();
}

// The rows within a view's height of the view are made at once; without a
// scroll area around it the grid makes every cell.
void BookGrid::makeNear() {
  if (cells_.empty() || allMade() || !factory_ || !isVisible()) return;
  QWidget *viewport = area_ ? area_->viewport() : nullptr;
  if (!viewport || !viewport->isAncestorOf(this)) {
    for (int i = 0; i < count(); ++i) make(i);
    return;
  }
  const int top = mapFrom(viewport, QPoint(0, 0)).y();
  const int reach = viewport->height();
  const QRect near(0, top - reach, width(), 3 * reach);
  const int columns = columnsForWidth(width());
  const int rows = (count() + columns - 1) / columns;
  for (int row = 0; row < rows; ++row) {
    const QRect first = cellRect(row * columns);
    if (first.bottom() < near.top()) continue;
    if (first.top() > near.bottom()) break;
    for (int i = row * columns; i < qMin(count(), (row + 1) * columns); ++i) make(i);
  }
  if (!allMade()) ahead_->start();
}

// Two milliseconds of cells per idle turn, in the order of the items.
void BookGrid::makeAhead() {
  QElapsedTimer spent;
  spent.start();
  if (!isVisible()) {
    ahead_->stop();
    return;
  }
  for (int i = 0; i < count() && !allMade() && spent.nsecsElapsed() < 2000000; ++i) make(i);
  if (allMade()) ahead_->stop();
}

LibraryBuilderWidget::LibraryBuilderWidget(const QJsonArray &records, QWidget *parent) : BookGrid(parent) {
  setObjectName(QStringLiteral("libraryGrid"));
  setItems(int(records.size()), [this, records](int i) { return bookItem_(records.at(i).toObject()); });
}

QWidget *LibraryBuilderWidget::bookItem_(const QJsonObject &record) {
  return downloaderAround(new LibraryBookTile(record, nullptr), record, this);
}

ReadedBookBuilderWidget::ReadedBookBuilderWidget(const QJsonArray &records, QWidget *parent) : BookGrid(parent) {
  setObjectName(QStringLiteral("downloadedGrid"));
  setItems(int(records.size()), [this, records](int i) { return bookItem_(records.at(i).toObject()); });
}

QWidget *ReadedBookBuilderWidget::bookItem_(const QJsonObject &record) {
  return downloaderAround(new ReadBookTile(record, nullptr), record, this);
}

FavoriteBuilderWidget::FavoriteBuilderWidget(const QJsonArray &records, QWidget *parent) : BookGrid(parent) {
  setObjectName(QStringLiteral("favoriteGrid"));
  setItems(int(records.size()), [this, records](int i) { return bookItem_(records.at(i).toObject()); });
}

QWidget *FavoriteBuilderWidget::bookItem_(const QJsonObject &record) { return new FavoriteBookTile(record, this); }

QWidget *studyItem(const QJsonObject &record, QWidget *parent) {
  auto *tile = new StudyBookTile(record, nullptr);
  QWidget *item = downloaderAround(tile, record, parent);
  item->setFixedSize(200, 280);
  return item;
}

QWidget *downloaderAround(BookTile *tile, const QJsonObject &data, QWidget *parent) {
  // The library names archives by the document id as it is.
  auto *downloader = DynamicFileDownloader::forDocument(data.toVariantMap(), false, tile, false, parent);
  QObject::connect(tile, &BookTile::activated, downloader, [downloader] { downloader->downloadOrOpenFile(); });
  return downloader;
}

}  // namespace library
