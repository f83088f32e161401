#pragma once
// The painted book tiles of the library and its offline view: a cover that
// fills its part of the tile, a white panel of text lines, dividers and
// progress bars. Painting keeps the rounded corners smooth and the text cut
// with an ellipsis at any cell size.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace library {

inline constexpr unsigned int brandColor = 0xFF009883;
inline constexpr unsigned int titleColor = 0xFF222222;

// A font of a bundled family at a pixel size.
QFont appFont(const QString &family, int pixelSize, int weight = QFont::Normal);
// The document of a record: its "document" when it has one, else the record.
QJsonObject documentOf(const QJsonObject &record);
// The numeric part of a "web_id": the text before the first "-", trimmed.
QString bookKeyOf(const QJsonObject &document);
// The reading text: a blank, "read_pages", ": " and the record's "page"
// (nothing after the colon when the record has none).
QString readPagesText(const QJsonObject &record);
// The record's "page" as a share of 100, within 0 and 1.
double readShare(const QJsonObject &record);

// One part of a text panel, drawn top to bottom.
struct PanelItem {
  enum Kind { Text, Divider, Progress, Space } kind = Text;
  QString text;
  QFont font;
  QColor color = QColor(titleColor);
  int maxLines = 1;
  double share = 0;        // Progress: the filled part
  bool fillFromRight = false;
  int height = 0;          // Progress and Space: fixed height; Text: 0 fits its lines
  double weight = 0;       // Text: a share of the panel's height instead of its lines
};

// Draws a run of text in at most maxLines lines within `rect`, the last one
// cut with an ellipsis; returns the height used.
qreal drawLines(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
                int maxLines, Qt::Alignment alignment);
// Draws the items of a panel inside `rect`.
void drawPanel(QPainter &painter, const QRectF &rect, const std::vector<PanelItem> &items, bool rtl);
// A cover cropped to fill `rect`, clipped to its corner radii; a grey box
// when there is no image.
void drawCover(QPainter &painter, const QRectF &rect, const QImage &image, qreal topRadius, qreal bottomRadius);
// A five-pointed star, full or half filled.
void drawStar(QPainter &painter, const QRectF &rect, const QColor &color, bool full);
// A bookmark ribbon.
void drawBookmark(QPainter &painter, const QRectF &rect, const QColor &color);

// A tile that paints a cover and a panel. The cover comes from the network
// (an address) or from a stored file; subclasses say what goes where.
class BookTile : public QWidget {
  Q_OBJECT
public:
  explicit BookTile(QWidget *parent = nullptr);

  // Loads the cover from the network.
  void setCoverAddress(const QString &address);
  // Shows a cover stored on disk (the offline view).
  void setCoverFile(const QString &path);
  [[nodiscard]] bool hasCover() const { return !cover_.isNull(); }
  [[nodiscard]] bool isCoverSettled() const { return coverSettled_; }
  // The texts painted on the tile, top to bottom (for tests and accessibility).
  [[nodiscard]] virtual QStringList texts() const;

Q_SIGNALS:
  // A click; activated() is Return, Enter or Space with the focus on the tile.
  void tapped();
  void activated();
  void coverSettled();

protected:
  // The panel items and where the cover and the panel go.
  [[nodiscard]] virtual std::vector<PanelItem> panelItems() const = 0;
  [[nodiscard]] virtual QRectF coverRect() const;
  [[nodiscard]] virtual QRectF panelRect() const;
  // Paints the panel's content inside `area` (the panel less its padding).
  virtual void paintPanel(QPainter &painter, const QRectF &area);
  [[nodiscard]] bool rtl() const { return layoutDirection() == Qt::RightToLeft; }

  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

  qreal radius_ = 15;         // of the whole tile
  // Without a cover: a grey box, or a broken-picture sign (stored covers).
  bool brokenCoverSign_ = false;
  qreal coverTopRadius_ = 10;
  qreal panelHeight_ = 120;
  bool shadow_ = false;

private:
  QCoro::Task<void> loadCover(QString address);
  void settle(QImage image);

  QImage cover_;
  bool coverSettled_ = false;
  quint64 coverGeneration_ = 0;
};

}  // namespace library
