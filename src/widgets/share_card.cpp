#include "widgets/share_card.h"

#include "core/api_client.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/network_image.h"
#include "core/settings.h"
#include "core/share.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGlyphRun>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <cmath>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace sharecard {
namespace {
const QColor kDarkBlue(0xFF18416D);
const QColor kOrange(0xFFF8AB46);
const QColor kInk(0xDD000000);  // the theme's body text

constexpr int kTextSize = 16;
// The quotation takes the largest size at which it fits its box whole, down
// to the least; a longer one is cut at whole lines at that size.
constexpr int kQuotationMaxSize = 40;
constexpr int kQuotationMinSize = 20;
constexpr qreal kBoxInset = 6;
constexpr qreal kBoxMinHeight = 30;
constexpr qreal kFootMargin = 25;
constexpr qreal kFootSide = 130;
// The quotation's box on the background: from y 610 to above the quote
// mark in its lower corner (and the foot band below it), 880 wide.
constexpr qreal kQuotationTop = 610;
constexpr qreal kQuotationFoot = 925;

// One text laid out whole: shaping and joining need the whole string, and
// its base direction comes from its first strong character.
struct Block {
  std::shared_ptr<QTextLayout> layout;
  qreal width = 0;   // widest line
  qreal height = 0;  // all lines
  QList<qreal> lineBottoms;
};

Block layOut(const QString &text, const QFont &font, qreal wrapWidth, Qt::Alignment alignment) {
  Block b;
  QString body = text;
  body.replace(QLatin1Char('\n'), QChar::LineSeparator);
  b.layout = std::make_shared<QTextLayout>(body, font);
  QTextOption option(alignment);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  b.layout->setTextOption(option);
  b.layout->setCacheEnabled(true);
  b.layout->beginLayout();
  qreal y = 0;
  for (;;) {
    QTextLine line = b.layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(wrapWidth);
    line.setPosition(QPointF(0, y));
    y += line.height();
    b.width = qMax(b.width, line.naturalTextWidth());
    b.lineBottoms << y;
  }
  b.layout->endLayout();
  b.height = y;
  return b;
}

struct Box {
  QRectF rect;
  Block text;
  QColor fill;
  QColor ink;
};

struct Plan {
  QList<Box> boxes;
  Block quotation;
  QRectF quotationRect;
  int quotationLines = 0;
  int quotationPixelSize = 0;
  Block welcome;
  QRectF welcomeRect;
  Block site;
  QRectF siteRect;
};

Plan plan(const Content &c) {
  Plan out;
  const QFont f = font(kTextSize);
  const bool document = c.design == Design::Document;
  // Boxes at least 350 wide; on the document card at most 500, on the
  // quotation card as wide as the card allows beside its margins.
  const qreal maxWidth = document ? 500 : side - 200;
  struct BoxStyle {
    QString text;
    QColor fill;
    QColor ink;
  };
  const BoxStyle styles[] = {{c.title, kDarkBlue, kOrange}, {c.producer, kOrange, kDarkBlue}, {c.publisher, Qt::transparent, kOrange}};
  QList<Box> boxes;
  for (const BoxStyle &s : styles) {
    if (s.text.trimmed().isEmpty()) continue;
    const Block natural = layOut(s.text, f, maxWidth - 2 * kBoxInset, Qt::AlignHCenter);
    // A wrapped text takes the whole width it may have, as a paragraph does.
    const bool wraps = natural.layout->lineCount() > 1;
    const qreal w = wraps ? maxWidth : qBound<qreal>(350, std::ceil(natural.width) + 2 * kBoxInset, maxWidth);
    Box b;
    b.text = layOut(s.text, f, w - 2 * kBoxInset, Qt::AlignHCenter);
    b.rect = QRectF(0, 0, w, qMax(kBoxMinHeight, std::ceil(b.text.height) + 2 * kBoxInset));
    b.fill = s.fill;
    b.ink = s.ink;
    boxes << b;
  }
  qreal columnWidth = 0;
  for (const Box &b : boxes) columnWidth = qMax(columnWidth, b.rect.width());
  // Document card: a column from y 820, centred across the card. Quotation
  // card: a column whose right edge is 100 from the card's, from y 400.
  const qreal columnLeft = document ? (side - columnWidth) / 2 : side - 100 - columnWidth;
  qreal y = document ? 820 : 400;
  for (Box &b : boxes) {
    b.rect.moveTopLeft(QPointF(columnLeft + (columnWidth - b.rect.width()) / 2, y));
    y += b.rect.height();
    out.boxes << b;
  }

  if (!document) {
    const QString text = c.quotation + QStringLiteral(" \n") + c.pageLabel + QLatin1Char(' ') + c.page;
    const Qt::Alignment align = text.isRightToLeft() ? (Qt::AlignAbsolute | Qt::AlignRight) : (Qt::AlignAbsolute | Qt::AlignLeft);
    const qreal room = kQuotationFoot - kQuotationTop;
    const auto at = [&](int size) { return layOut(text, font(size), side - 200, align); };
    // The largest size that fits: the height only grows with the size.
    int low = kQuotationMinSize, high = kQuotationMaxSize;
    Block best = at(low);
    if (best.height <= room) {
      while (low < high) {
        const int mid = (low + high + 1) / 2;
        Block b = at(mid);
        if (b.height <= room) {
          low = mid;
          best = std::move(b);
        } else {
          high = mid - 1;
        }
      }
    }
    out.quotation = best;
    out.quotationPixelSize = low;
    int lines = 0;
    for (qreal bottom : out.quotation.lineBottoms) {
      if (bottom > room) break;
      ++lines;
    }
    out.quotationLines = lines;
    const qreal shown = lines > 0 ? out.quotation.lineBottoms.at(lines - 1) : 0;
    // A quotation that fits stands in the middle of its box.
    const qreal top = lines == out.quotation.layout->lineCount() ? kQuotationTop + (room - shown) / 2 : kQuotationTop;
    out.quotationRect = QRectF(100, top, side - 200, shown);
  }

  // The foot labels: one line each, laid out again at their own width so
  // the text fills its box whatever its direction.
  const QFont footFont = font(kTextSize);
  const auto fitted = [&footFont](const QString &text) {
    const Block natural = layOut(text, footFont, side, Qt::AlignAbsolute | Qt::AlignLeft);
    return layOut(text, footFont, std::ceil(natural.width) + 1, Qt::AlignAbsolute | Qt::AlignLeft);
  };
  out.welcome = fitted(c.welcome);
  const qreal welcomeWidth = std::ceil(out.welcome.width) + 1;
  out.welcomeRect = QRectF(side - kFootSide - welcomeWidth, side - kFootMargin - out.welcome.height, welcomeWidth,
                           out.welcome.height);
  out.site = fitted(c.site);
  out.siteRect = QRectF(kFootSide, side - kFootMargin - out.site.height, std::ceil(out.site.width) + 1, out.site.height);
  return out;
}

// Draws the first `lines` lines of a block (all when negative).
void drawBlock(QPainter &p, const Block &b, const QPointF &topLeft, const QColor &ink, int lines = -1) {
  p.setPen(ink);
  const int n = lines < 0 ? b.layout->lineCount() : qMin(lines, b.layout->lineCount());
  for (int i = 0; i < n; ++i) b.layout->lineAt(i).draw(&p, topLeft);
}

QImage background(Design design) {
  // Decoded once per process; QImage copies are cheap and thread-safe.
  static const QImage document(QStringLiteral(":/assets/images/book_share.jpg"));
  static const QImage quotation(QStringLiteral(":/assets/images/book_share_text.jpg"));
  return design == Design::Document ? document : quotation;
}

// Three box blurs of the alpha channel, close to a Gaussian. Both passes
// walk the image row by row (the vertical one keeps a running sum per
// column), so they stay in the cache.
void blurAlpha(QImage &img, int radius) {
  const int w = img.width(), h = img.height();
  const int span = 2 * radius + 1;
  std::vector<int> line(w);
  std::vector<int> sums(w);
  std::vector<uchar> copy(size_t(w) * h);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      uchar *row = img.scanLine(y);
      for (int x = 0; x < w; ++x) line[x] = row[x];
      int sum = 0;
      for (int k = -radius; k <= radius; ++k) sum += line[std::clamp(k, 0, w - 1)];
      for (int x = 0; x < w; ++x) {
        row[x] = uchar(sum / span);
        sum += line[std::min(x + radius + 1, w - 1)] - line[std::max(x - radius, 0)];
      }
    }
    for (int y = 0; y < h; ++y) std::memcpy(&copy[size_t(y) * w], img.constScanLine(y), size_t(w));
    const auto source = [&](int y) { return &copy[size_t(std::clamp(y, 0, h - 1)) * w]; };
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = -radius; k <= radius; ++k) {
      const uchar *r = source(k);
      for (int x = 0; x < w; ++x) sums[x] += r[x];
    }
    for (int y = 0; y < h; ++y) {
      uchar *row = img.scanLine(y);
      for (int x = 0; x < w; ++x) row[x] = uchar(sums[x] / span);
      const uchar *in = source(y + radius + 1);
      const uchar *out = source(y - radius);
      for (int x = 0; x < w; ++x) sums[x] += in[x] - out[x];
    }
  }
}

// The cover box: shadow (black at 60 %, offset (0, 3), blur 10), then the
// picture stretched into a box with corners of radius 6. Drawn under a
// perspective turn about the vertical axis and scaled by 1.4 about its centre.
void drawCover(QPainter &p, const QImage &cover, const QRectF &box, double angle) {
  // Perspective entry 0.001 (a viewer 1000 away), turned by `angle` about
  // the vertical axis: x' = x cos a / w, y' = y / w, w = 1 - 0.001 x sin a.
  const QTransform perspective(std::cos(angle), 0, -0.001 * std::sin(angle), 0, 1, 0, 0, 0, 1);
  const QPointF centre(box.width() / 2, box.height() / 2);
  const QTransform toCard = perspective * QTransform::fromTranslate(-centre.x(), -centre.y()) *
                            QTransform::fromScale(1.4, 1.4) * QTransform::fromTranslate(centre.x(), centre.y()) *
                            QTransform::fromTranslate(box.left(), box.top());
  QPainterPath face;
  face.addRoundedRect(QRectF(QPointF(0, 0), box.size()), 6, 6);

  // The shadow is drawn flat on the card from the box's outline in
  // perspective, then blurred: no picture is drawn through the projection.
  // It is soft, so it is made at half the card's resolution.
  constexpr int kBlur = 4;  // the blur of 10, grown by the scale of 1.4, at half size
  constexpr int kPad = 2 * (3 * kBlur + 2);
  const QPainterPath outline = toCard.map(face.translated(0, 3));
  const QRect area = outline.boundingRect().toAlignedRect().adjusted(-kPad, -kPad, kPad, kPad);
  QImage shadow((area.size() + QSize(1, 1)) / 2, QImage::Format_Alpha8);
  shadow.fill(0);
  {
    QPainter sp(&shadow);
    sp.setRenderHint(QPainter::Antialiasing);
    sp.setPen(Qt::NoPen);
    sp.setBrush(QColor(0, 0, 0, 0x99));
    sp.scale(0.5, 0.5);
    sp.drawPath(outline.translated(-area.topLeft()));
  }
  blurAlpha(shadow, kBlur);
  p.drawImage(QRectF(area.topLeft(), QSizeF(shadow.size() * 2)), shadow);

  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(toCard, true);
  p.setPen(Qt::NoPen);
  if (cover.isNull() || cover.width() == 0 || cover.height() == 0) {
    p.setBrush(QColor(0xFFE6E6E6));
  } else {
    // The picture stretched to the box, as the brush of its rounded outline.
    QBrush brush(cover);
    brush.setTransform(QTransform::fromScale(box.width() / cover.width(), box.height() / cover.height()));
    p.setBrush(brush);
  }
  p.drawPath(face);
  p.restore();
}
}  // namespace

QFont font(int pixelSize) {
  QFont f(fonts::family(QStringLiteral("sans")));
  f.setPixelSize(pixelSize);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QList<quint32> glyphs(const QString &text, int pixelSize) {
  const Block b = layOut(text, font(pixelSize), side, Qt::AlignLeft);
  QList<quint32> out;
  for (const QGlyphRun &run : b.layout->glyphRuns()) out += run.glyphIndexes();
  return out;
}

Content documentContent(const QString &title, const QString &producer, const QString &publisher) {
  Content c;
  c.design = Design::Document;
  c.title = title;
  c.producer = producer;
  c.publisher = publisher;
  c.welcome = loc::t("welcome_title");
  c.site = loc::t("lorvenda_site");
  return c;
}

Content quotationContent(const QString &title, const QString &producer, const QString &publisher,
                         const QString &quotation, const QString &page) {
  Content c = documentContent(title, producer, publisher);
  c.design = Design::Quotation;
  c.quotation = withoutPlaceholders(quotation);
  c.page = page;
  c.pageLabel = loc::t("page");
  return c;
}

Layout layout(const Content &content) {
  const Plan p = plan(content);
  Layout out;
  for (const Box &b : p.boxes) out.boxes << b.rect;
  out.quotation = p.quotationRect;
  out.quotationLines = p.quotationLines;
  out.quotationLinesTotal = content.design == Design::Quotation ? p.quotation.layout->lineCount() : 0;
  out.quotationPixelSize = p.quotationPixelSize;
  out.welcome = p.welcomeRect;
  out.site = p.siteRect;
  return out;
}

QImage paint(const Content &content, const QImage &cover) {
  // Opaque from the start: the card needs no alpha, and a conversion after
  // painting would cost as much as the painting.
  QImage card(side, side, QImage::Format_RGB32);
  card.setDevicePixelRatio(1.0);
  card.setDotsPerMeterX(3780);  // 96 dpi, whatever the screen
  card.setDotsPerMeterY(3780);
  const Plan pl = plan(content);
  QPainter p(&card);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);

  const QImage bg = background(content.design);
  if (bg.isNull() || bg.hasAlphaChannel()) p.fillRect(card.rect(), kDarkBlue);
  if (!bg.isNull()) {
    // Scaled to cover the card, centred.
    const QSizeF scaled = QSizeF(bg.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled.width(), scaled.height()), bg);
  }

  if (content.design == Design::Document)
    drawCover(p, cover, QRectF(426, 178, 310, 460), -0.6);
  else
    drawCover(p, cover, QRectF(168, 120, 224, 328), -0.65);

  for (const Box &b : pl.boxes) {
    if (b.fill.alpha() > 0) p.fillRect(b.rect, b.fill);
    const qreal textTop = b.rect.top() + (b.rect.height() - b.text.height) / 2;
    drawBlock(p, b.text, QPointF(b.rect.left() + kBoxInset, textTop), b.ink);
  }

  if (content.design == Design::Quotation && pl.quotationLines > 0)
    drawBlock(p, pl.quotation, pl.quotationRect.topLeft(), kInk, pl.quotationLines);

  drawBlock(p, pl.welcome, pl.welcomeRect.topLeft(), Qt::white);
  drawBlock(p, pl.site, pl.siteRect.topLeft(), kOrange);
  p.end();
  return card;
}

QString withoutPlaceholders(QString text) { return text.remove(QChar(0xFFFC)); }

QString documentLink(const QString &webId) {
  const QString encoded = settings::siteUrl() + QStringLiteral("/document/") + ApiClient::segment(webId);
  const QUrl url(encoded, QUrl::StrictMode);
  if (!url.isValid()) return encoded;
  // Readable in the message: letters of any script as they are; blanks,
  // delimiters and "%" stay encoded, and so do direction marks, which
  // could make the link read as another.
  const QString readable = url.toString(QUrl::EncodeSpaces);
  QString out;
  out.reserve(readable.size());
  for (const QChar c : readable) {
    const char16_t u = c.unicode();
    const bool bidi = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
                      (u >= 0x2066 && u <= 0x2069);
    if (bidi || c.category() == QChar::Other_Control)
      out += QString::fromLatin1(QString(c).toUtf8().toPercentEncoding());
    else
      out += c;
  }
  return out;
}

QString documentShareText(const QString &title, const QString &webId) {
  return title + QStringLiteral("\n\n") + documentLink(webId);
}

QString quotationShareText(const QString &title, const QString &quotation, const QString &page, const QString &webId) {
  return title + QStringLiteral("\n\n") + withoutPlaceholders(quotation) + QStringLiteral("\n\n") + loc::t("page") +
         QStringLiteral(": ") + page + QStringLiteral("\n\n") + documentLink(webId);
}

QString outputPath() { return settings::tempDir() + QStringLiteral("/image.png"); }

// ---------------------------------------------------------------- generation

namespace {
struct Rendered {
  QImage card;
  QImage preview;
  QByteArray png;
  QString error;
};

// "image.png" goes only into a folder of our own that nobody else can
// enter, and never through a link someone left in its place.
QString writeCard(const QString &path, const QByteArray &png) {
  const QFileInfo folder(QFileInfo(path).absolutePath());
  if (!folder.isDir() || folder.isSymLink()) return QStringLiteral("the temporary folder is missing");
  if (folder.ownerId() != ::getuid() ||
      (folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)))
    return QStringLiteral("the temporary folder is not private");
  const QFileInfo target(path);
  if (target.isSymLink() || (target.exists() && !target.isFile())) {
    if (target.isDir() && !target.isSymLink()) return QStringLiteral("a folder stands where the card goes");
    // QSaveFile would write through a link; take the entry itself away.
    if (!QFile::remove(path)) return QStringLiteral("cannot replace ") + path;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(png) != png.size()) return file.errorString();
  if (!file.commit()) return file.errorString();
  return {};
}

Rendered render(const Content &content, const QImage &cover, const QString &path, int previewPixels) {
  Rendered r;
  r.card = paint(content, cover);
  // The share panel's picture, scaled here rather than on the interface thread.
  r.preview = r.card.scaled(previewPixels, previewPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  r.png.reserve(1 << 20);  // the card's PNG is about half of this: no regrowing
  QBuffer buffer(&r.png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Light compression: the card is written at every share, and size matters less.
  writer.setQuality(80);
  if (!writer.write(r.card)) {
    r.error = writer.errorString();
    return r;
  }
  r.error = writeCard(path, r.png);
  return r;
}

// Generations take turns in call order.
class Turns final : public QObject {
  Q_OBJECT
public:
  static Turns &instance() {
    static Turns turns;
    return turns;
  }
  quint64 take() { return next_++; }
  [[nodiscard]] bool isServing(quint64 ticket) const { return serving_ == ticket; }
  void done(quint64 ticket) {
    if (ticket != serving_) return;
    ++serving_;
    // The next one starts from the event loop, not from inside this one's end.
    QMetaObject::invokeMethod(this, &Turns::advanced, Qt::QueuedConnection);
  }

Q_SIGNALS:
  void advanced();

private:
  quint64 next_ = 0;
  quint64 serving_ = 0;
};

struct Turn {
  quint64 ticket;
  ~Turn() { Turns::instance().done(ticket); }
};
}  // namespace

QCoro::Task<void> generate(QWidget *context, QString coverAddress, Content content, QString shareText) {
  QPointer<QWidget> caller(context);
  Turns &turns = Turns::instance();
  const Turn turn{turns.take()};
  while (!turns.isServing(turn.ticket)) co_await qCoro(&turns, &Turns::advanced);

  QImage cover;
  if (!coverAddress.trimmed().isEmpty()) {
    auto load = NetworkImage::shared().load(coverAddress);
    const ImageResult result = co_await std::move(load);
    if (result.ok()) cover = result.image;
  }
  const QString path = outputPath();
  const int previewPixels = qCeil(360 * (caller ? caller->devicePixelRatioF() : 1.0));
  QFuture<Rendered> work = QtConcurrent::run(render, content, cover, path, previewPixels);
  const Rendered rendered = co_await work;
  if (!rendered.error.isEmpty()) {
    qWarning().noquote() << QStringLiteral("خطا در تولید تصویر: ") + rendered.error;
    co_return;
  }
  if (!caller) co_return;
  share::Item item;
  item.filePath = path;
  item.image = rendered.card;
  item.preview = rendered.preview;
  item.png = rendered.png;
  item.text = shareText;
  item.title = content.title;
  auto shown = share::shareFile(caller, item);
  co_await std::move(shown);
}
}  // namespace sharecard

#include "share_card.moc"
