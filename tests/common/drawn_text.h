#pragma once
// The texts a widget draws, as its painting hands them to the paint engine:
// a grab that reads words rather than pixels, for painted texts as well as
// labels; and where each text and outline lands, for layouts drawn by hand.
#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QBrush>
#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

namespace drawn {

// A text or an outline as drawn: its box in the device's coordinates and
// its pen's colour (the brush's, for a filled shape without a pen).
struct Item {
  QString text;  // empty for a shape
  QRectF rect;
  QColor color;
  qreal baseline = 0;
  // The text items a line of text was drawn in (one per script or font), in
  // the order drawn; see joinedRuns().
  QStringList runs;
};

class Recorder final : public QPaintEngine {
public:
  Recorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice *) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState &s) override {
    if (s.state() & DirtyTransform) transform_ = s.transform();
    if (s.state() & DirtyPen) pen_ = s.pen();
    if (s.state() & DirtyBrush) brush_ = s.brush();
  }
  // Shapes and pictures are of no interest; the base class would turn one
  // form into another without end.
  void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
  void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
  void drawRects(const QRect *, int) override {}
  void drawRects(const QRectF *, int) override {}
  void drawLines(const QLine *, int) override {}
  void drawLines(const QLineF *, int) override {}
  void drawEllipse(const QRectF &) override {}
  void drawEllipse(const QRect &) override {}
  void drawPath(const QPainterPath &path) override {
    const QColor c = pen_.style() != Qt::NoPen ? pen_.color() : brush_.color();
    items << Item{QString(), transform_.mapRect(path.boundingRect()), c, 0, {}};
  }
  void drawPoints(const QPointF *, int) override {}
  void drawPoints(const QPoint *, int) override {}
  void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF &at, const QTextItem &item) override {
    texts << item.text();
    const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
    const QPointF base = transform_.map(at);
    items << Item{item.text(), transform_.mapRect(box), pen_.color(), base.y(), {item.text()}};
  }
  [[nodiscard]] Type type() const override { return QPaintEngine::User; }
  QStringList texts;
  QList<Item> items;

private:
  QTransform transform_;
  QPen pen_;
  QBrush brush_;
};

class Device final : public QPaintDevice {
public:
  explicit Device(QSize size) : size_(size) {}
  [[nodiscard]] QPaintEngine *paintEngine() const override { return &engine_; }
  [[nodiscard]] const QStringList &texts() const { return engine_.texts; }
  [[nodiscard]] const QList<Item> &items() const { return engine_.items; }

protected:
  [[nodiscard]] int metric(PaintDeviceMetric m) const override {
    switch (m) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    case PdmDepth: return 32;
    case PdmNumColors: return INT_MAX;
    case PdmWidthMM: return size_.width() * 254 / 960;
    case PdmHeightMM: return size_.height() * 254 / 960;
    }
    return 0;
  }

private:
  QSize size_;
  mutable Recorder engine_;
};

// Renders `w` and its visible children into `device`. Graphics effects are
// off meanwhile: they would paint their widget into a picture of their own.
inline void render(QWidget *w, Device &device) {
  QList<QGraphicsEffect *> effects;
  for (QWidget *child : w->findChildren<QWidget *>())
    if (QGraphicsEffect *e = child->graphicsEffect(); e && e->isEnabled()) effects << e;
  for (QGraphicsEffect *e : effects) e->setEnabled(false);
  w->render(&device);
  for (QGraphicsEffect *e : effects) e->setEnabled(true);
}

// Every text `w` and its visible children draw.
inline QStringList texts(QWidget *w) {
  Device device(w->size());
  render(w, device);
  return device.texts();
}

// One drawn text of mixed scripts reaches the engine in pieces: the pieces
// drawn one after another on one baseline, in one colour and touching, become
// one item (its text the pieces in the order drawn, which is visual order).
inline QList<Item> joinedRuns(const QList<Item> &items) {
  QList<Item> out;
  for (const Item &item : items) {
    if (!out.isEmpty() && !item.text.isEmpty() && !out.last().text.isEmpty()) {
      Item &last = out.last();
      const bool touching = item.rect.left() <= last.rect.right() + 1.5 && item.rect.right() >= last.rect.left() - 1.5;
      if (item.color == last.color && qAbs(item.baseline - last.baseline) < 0.5 && touching) {
        last.text += item.text;
        last.runs << item.text;
        last.rect = last.rect.united(item.rect);
        continue;
      }
    }
    out << item;
  }
  return out;
}

// Every text and outline `w` and its visible children draw, in w's coordinates.
inline QList<Item> items(QWidget *w) {
  Device device(w->size());
  render(w, device);
  return device.items();
}

// The drawn texts that hold a Latin letter.
inline QStringList withLatinLetters(QWidget *w) {
  static const QRegularExpression latin(QStringLiteral("[A-Za-z\\x{00C0}-\\x{024F}]"));
  QStringList out;
  for (const QString &t : texts(w))
    if (t.contains(latin)) out << t;
  return out;
}

}  // namespace drawn
