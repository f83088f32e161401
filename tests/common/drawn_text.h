#pragma once
// The texts a widget draws, as its painting hands them to the paint engine:
// a grab that reads words rather than pixels, for painted texts as well as
// labels.
#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

namespace drawn {

class Recorder final : public QPaintEngine {
public:
  Recorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice *) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState &) override {}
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
  void drawPath(const QPainterPath &) override {}
  void drawPoints(const QPointF *, int) override {}
  void drawPoints(const QPoint *, int) override {}
  void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
  [[nodiscard]] Type type() const override { return QPaintEngine::User; }
  QStringList texts;
};

class Device final : public QPaintDevice {
public:
  explicit Device(QSize size) : size_(size) {}
  [[nodiscard]] QPaintEngine *paintEngine() const override { return &engine_; }
  [[nodiscard]] const QStringList &texts() const { return engine_.texts; }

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

// Every text `w` and its visible children draw. Graphics effects are off
// meanwhile: they would paint their widget into a picture of their own.
inline QStringList texts(QWidget *w) {
  QList<QGraphicsEffect *> effects;
  for (QWidget *child : w->findChildren<QWidget *>())
    if (QGraphicsEffect *e = child->graphicsEffect(); e && e->isEnabled()) effects << e;
  for (QGraphicsEffect *e : effects) e->setEnabled(false);
  Device device(w->size());
  w->render(&device);
  for (QGraphicsEffect *e : effects) e->setEnabled(true);
  return device.texts();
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
