/*
 * Paints book tiles with a QPainter. Free helpers draw clipped covers, word-wrapped and elided
 * text lines, stacked panel items, stars and bookmark ribbons, and BookTile combines them in
 * paintEvent. A tile's cover comes either from NetworkImage through a coroutine or from a file
 * read at once. Both paths end in settle(), which stores the image, marks it settled, repaints and
 * emits coverSettled. Each new cover request bumps a generation counter, so a late network answer
 * is dropped once a newer request has begun.
 */
#include "screens/library/library_tiles.h"

#include "core/fonts.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/network_image.h"

#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QtMath>

namespace library {

QFont appFont(const QString &family, int pixelSize, int weight) {
  QFont f(fonts::interfaceFamily(family));
  f.setPixelSize(pixelSize);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// A "document" value that is not an object falls back to the record itself, so callers may pass a
// wrapper record or a bare document.
QJsonObject documentOf(const QJsonObject &record) {
  const QJsonValue doc = record.value(QStringLiteral("document"));
  return doc.isObject() ? doc.toObject() : record;
}

QString bookKeyOf(const QJsonObject &document) {
  const QString webId = json::text(document, QStringLiteral("web_id"));
  // Example: a web_id of "1234-5" gives "1234"; a web_id with no dash is returned whole.
  const qsizetype dash = webId.indexOf(QLatin1Char('-'));
  return (dash < 0 ? webId : webId.left(dash)).trimmed();
}

QString readPagesText(const QJsonObject &record) {
  return QLatin1Char(' ') + loc::t("read_pages") + QStringLiteral(": ") + json::text(record, QStringLiteral("page"));
}

double readShare(const QJsonObject &record) {
  // Example: page 37 gives 0.37, page 250 is clamped to 1, and a negative page is clamped to 0.
  return qBound(0.0, json::number(record, QStringLiteral("page")) / 100.0, 1.0);
}

// ------------------------------------------------------------------ drawing

qreal drawLines(QPainter &painter, const QRectF &rect, const QString &text, const QFont &f, const QColor &color,
                int maxLines, Qt::Alignment alignment) {
  const QFontMetricsF fm(f);
  const qreal lineHeight = fm.height();
  // The smaller of maxLines and the whole lines that fit the height, but never under one, so a
  // rect shorter than a line still gets a line. Example: a 50-pixel rect, 20-pixel lines and
  // maxLines 3 give 2.
  const int fitting = qMax(1, qMin(maxLines, static_cast<int>(rect.height() / lineHeight)));
  QTextLayout layout(text, f);
  QTextOption option;
  // Breaks at words, but may split inside a word wider than the rect, so no laid-out line exceeds
  // the width.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(painter.layoutDirection());
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (int i = 0; i < fitting; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(rect.width());
    QString part = text.mid(line.textStart(), line.textLength());
    // On the last allowed line, when text remains after it, the line becomes all the remaining
    // text with whitespace collapsed, elided at the width so the ellipsis marks the cut.
    if (i == fitting - 1 && line.textStart() + line.textLength() < text.size())
      part = fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, rect.width());
    lines << part.trimmed();
  }
  layout.endLayout();
  painter.save();
  painter.setFont(f);
  painter.setPen(color);
  qreal y = rect.top();
  for (const QString &line : lines) {
    // The joiner an elision puts before the ellipsis does not reach the
    // letter when drawn (the ellipsis is drawn on its own), so that letter
    // takes its wider final form: measure it so, and cut again until it fits.
    auto cut = [&](qreal room) { return fm.elidedText(line, Qt::ElideRight, room).remove(QChar(0x200D)); };
    QString shown = cut(rect.width());
    // Narrows the room by 2 pixels at a time until the measured text fits; at zero room the last
    // cut stands.
    for (qreal room = rect.width() - 2; room > 0 && fm.horizontalAdvance(shown) > rect.width(); room -= 2) shown = cut(room);
    painter.drawText(QRectF(rect.left(), y, rect.width(), lineHeight), int(alignment | Qt::AlignVCenter), shown);
    y += lineHeight;
  }
  painter.restore();
  return lines.size() * lineHeight;
}

void drawPanel(QPainter &painter, const QRectF &rect, const std::vector<PanelItem> &items, bool rtl) {
  // AlignAbsolute stops the painter's layout direction from mirroring Left and Right, so rtl alone
  // picks the side.
  const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
  painter.save();
  painter.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  qreal y = rect.top();
  for (const PanelItem &item : items) {
    if (y >= rect.bottom()) break;
    switch (item.kind) {
    case PanelItem::Space:
      y += item.height;
      break;
    case PanelItem::Divider:
      painter.fillRect(QRectF(rect.left(), y + 3, rect.width(), 1), QColor(0xFFE0E0E0));
      y += 7;
      break;
    case PanelItem::Progress: {
      const QRectF track(rect.left(), y + 2, rect.width(), item.height);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      QPainterPath clip;
      clip.addRoundedRect(track, 15, 15);
      painter.save();
      painter.setClipPath(clip, Qt::IntersectClip);
      painter.fillRect(track, QColor(0xFFE6E6E6));
      // Example: a 200-pixel track with share 0.25 fills 50 pixels, taken from the right edge when
      // fillFromRight is set.
      const qreal filled = track.width() * qBound(0.0, item.share, 1.0);
      painter.fillRect(item.fillFromRight ? QRectF(track.right() - filled, track.top(), filled, track.height())
                                          : QRectF(track.left(), track.top(), filled, track.height()),
                       QColor(brandColor));
      painter.restore();
      y += item.height + 4;
      break;
    }
    case PanelItem::Text: {
      const qreal lineHeight = QFontMetricsF(item.font).height();
      // A positive weight gives the item a fixed share of the panel's height; otherwise it gets
      // room for maxLines lines. The box is then cut to what is left above the bottom.
      const qreal box = item.weight > 0 ? rect.height() * item.weight : lineHeight * item.maxLines;
      const QRectF area(rect.left(), y, rect.width(), qMin(box, rect.bottom() - y));
      qreal used = 0;
      // Nothing is drawn when under 80% of a line is left, so no sliver of text shows.
      if (!item.text.isEmpty() && area.height() >= lineHeight * 0.8)
        used = drawLines(painter, area, item.text, item.font, item.color, item.maxLines, align);
      // Weighted items always advance by their full box, which keeps later items in place. Other
      // items advance by the height drawn, but at least one line, so an empty text still leaves a
      // blank line.
      y += item.weight > 0 ? box : qMax(used, lineHeight);
      break;
    }
    }
  }
  painter.restore();
}

void drawCover(QPainter &painter, const QRectF &rect, const QImage &image, qreal topRadius, qreal bottomRadius) {
  QPainterPath path;
  // Radii are capped at half the height so the top and bottom arcs cannot cross; the width is not
  // checked.
  const qreal t = qMin(topRadius, rect.height() / 2), b = qMin(bottomRadius, rect.height() / 2);
  path.moveTo(rect.left(), rect.top() + t);
  path.arcTo(QRectF(rect.left(), rect.top(), 2 * t, 2 * t), 180, -90);
  path.lineTo(rect.right() - t, rect.top());
  path.arcTo(QRectF(rect.right() - 2 * t, rect.top(), 2 * t, 2 * t), 90, -90);
  path.lineTo(rect.right(), rect.bottom() - b);
  path.arcTo(QRectF(rect.right() - 2 * b, rect.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
  path.lineTo(rect.left() + b, rect.bottom());
  path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
  path.closeSubpath();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipPath(path, Qt::IntersectClip);
  if (image.isNull()) {
    painter.fillRect(rect, QColor(0xFFBDBDBD));
  } else {
    // Cropped to fill, centred.
    const QSizeF scaled = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center().x() - scaled.width() / 2, rect.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    painter.drawImage(target, image);
  }
  painter.restore();
}

void drawStar(QPainter &painter, const QRectF &rect, const QColor &color, bool full) {
  QPainterPath star;
  const QPointF c = rect.center();
  const qreal outer = qMin(rect.width(), rect.height()) / 2, inner = outer * 0.45;
  for (int i = 0; i < 10; ++i) {
    const qreal r = i % 2 ? inner : outer;
    const qreal a = qDegreesToRadians(-90.0 + i * 36.0);
    const QPointF p(c.x() + r * qCos(a), c.y() + r * qSin(a));
    i == 0 ? star.moveTo(p) : star.lineTo(p);
  }
  star.closeSubpath();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 1.2));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(star);
  // The outline is drawn unclipped first; the fill is clipped to the whole rect or its left half,
  // so a half star shows its right half as outline only.
  painter.setClipRect(full ? rect : QRectF(rect.left(), rect.top(), rect.width() / 2, rect.height()), Qt::IntersectClip);
  painter.fillPath(star, color);
  painter.restore();
}

void drawBookmark(QPainter &painter, const QRectF &rect, const QColor &color) {
  const qreal w = rect.height() * 0.62;
  const QRectF r(rect.center().x() - w / 2, rect.top() + rect.height() * 0.1, w, rect.height() * 0.8);
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.topRight());
  path.lineTo(r.bottomRight());
  path.lineTo(r.center().x(), r.bottom() - r.height() * 0.28);
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, color);
  painter.restore();
}

// --------------------------------------------------------------------- tile

BookTile::BookTile(QWidget *parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
}

void BookTile::setCoverAddress(const QString &address) {
  // Incrementing first gives any load still in flight an older generation, so loadCover discards
  // its answer.
  const quint64 generation = ++coverGeneration_;
  coverSettled_ = false;
  cover_ = QImage();
  if (address.isEmpty()) {
    settle(QImage());
    return;
  }
  // The task keeps running after this handle is dropped; its result reaches the tile only through
  // settle().
  QCoro::Task<void> loading = loadCover(address);
  Q_UNUSED(loading);
  Q_UNUSED(generation);
}

QCoro::Task<void> BookTile::loadCover(QString address) {
  // The QPointer becomes null if the tile is deleted during the wait, so the resumed coroutine
  // does not touch it.
  QPointer<BookTile> self(this);
  const quint64 generation = coverGeneration_;
  const ImageResult result = co_await NetworkImage::shared().load(address);
  // Example: addresses A then B set quickly get generations 1 and 2; when A resumes, 1 differs
  // from 2 and it returns without settling.
  if (!self || generation != coverGeneration_) co_return;
  settle(result.ok() ? result.image : QImage());
}

void BookTile::setCoverFile(const QString &path) {
  ++coverGeneration_;
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // A stored cover is whatever the service sent; a size check keeps a huge
  // file from taking the memory of the whole grid.
  const QSize size = reader.size();
  // Width times height is computed in 64 bits so it cannot overflow; over 36 million pixels
  // settles with no image. An invalid size passes the check, and read() then decides.
  if (size.isValid() && qint64(size.width()) * size.height() > 6000LL * 6000LL) {
    settle(QImage());
    return;
  }
  settle(reader.read());
}

void BookTile::settle(QImage image) {
  cover_ = std::move(image);
  coverSettled_ = true;
  update();
  Q_EMIT coverSettled();
}

QStringList BookTile::texts() const {
  QStringList out;
  for (const PanelItem &item : panelItems())
    if (item.kind == PanelItem::Text && !item.text.isEmpty()) out << item.text;
  return out;
}

void BookTile::paintPanel(QPainter &painter, const QRectF &area) { drawPanel(painter, area, panelItems(), rtl()); }

QRectF BookTile::coverRect() const { return QRectF(rect()); }

QRectF BookTile::panelRect() const {
  const qreal h = qMin<qreal>(panelHeight_, height());
  return QRectF(0, height() - h, width(), h);
}

void BookTile::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), radius_, radius_);
  if (shadow_) {
    // A soft shadow under the panel.
    for (int i = 3; i >= 1; --i)
      p.fillPath(shape.translated(0, i), QColor(0, 0, 0, 10));
  }
  p.setClipPath(shape);
  drawCover(p, coverRect(), cover_, coverTopRadius_, 0);
  // The sign shows only after settling with no image, and only in tiles that enable it; while a
  // cover loads, the grey box alone shows.
  if (cover_.isNull() && brokenCoverSign_ && coverSettled_) {
    // A picture frame with a crack, 48 across, in the cover's upper part.
    const QRectF cover = coverRect();
    // Centred in the cover above the panel: a 300-tall cover with a 120 panel puts the sign's top
    // 78 down (90 minus 12).
    const QRectF sign(cover.center().x() - 24, cover.top() + (cover.height() - panelHeight_) / 2 - 12, 48, 40);
    p.save();
    p.setPen(QPen(QColor(0xFF757575), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(sign.adjusted(4, 4, -4, -4), 3, 3);
    p.drawPolyline(QPolygonF({QPointF(sign.left() + 10, sign.bottom() - 10), QPointF(sign.left() + 20, sign.top() + 18),
                              QPointF(sign.left() + 28, sign.top() + 26), QPointF(sign.right() - 10, sign.top() + 12)}));
    p.restore();
  }
  const QRectF panel = panelRect();
  // The tile's own outline rounds the panel's lower corners.
  p.fillRect(panel, Qt::white);
  paintPanel(p, panel.adjusted(8, 6, -8, -4));
  if (hasFocus()) {
    p.setClipping(false);
    p.setPen(QPen(QColor(brandColor), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
  }
}

void BookTile::mouseReleaseEvent(QMouseEvent *event) {
  // Emits only when the release lands inside the tile, so dragging off before release cancels the
  // tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
  QWidget::mouseReleaseEvent(event);
}

void BookTile::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    Q_EMIT activated();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace library
