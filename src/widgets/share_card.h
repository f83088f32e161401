#pragma once
// What the two share cards have in common: the 1080 x 1080 picture painted
// with QPainter (pixel sizes, pixel ratio 1, safe on a worker thread), its
// texts laid out whole so Persian is shaped, the link and share texts, and
// the generation itself: cover, painting and "image.png" off the interface
// thread, then the share panel. One generation runs at a time, in call order.
#include <QCoro/QCoroTask>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QWidget;

namespace sharecard {
inline constexpr int side = 1080;

enum class Design { Document, Quotation };

struct Content {
  Design design = Design::Document;
  QString title;
  QString producer;   // an empty text leaves its box out
  QString publisher;  // an empty text leaves its box out
  QString quotation;  // the quotation card's passage
  QString page;       // and its page number
  // Translated once on the interface thread.
  QString pageLabel;
  QString welcome;
  QString site;
};

// Where each part of a card goes.
struct Layout {
  QList<QRectF> boxes;   // title, producer, publisher (absent ones left out)
  QRectF quotation;      // the quotation's area, its drawn lines only
  int quotationLines = 0;       // lines drawn
  int quotationLinesTotal = 0;  // lines the whole text would take
  int quotationPixelSize = 0;   // the size the quotation is drawn at
  QRectF welcome;
  QRectF site;
};

// The content of a card with the interface's current texts.
Content documentContent(const QString &title, const QString &producer, const QString &publisher);
Content quotationContent(const QString &title, const QString &producer, const QString &publisher,
                         const QString &quotation, const QString &page);

[[nodiscard]] Layout layout(const Content &content);
// The card. A null cover leaves the cover box without a picture.
[[nodiscard]] QImage paint(const Content &content, const QImage &cover);

// The family and pixel size of the card's texts.
[[nodiscard]] QFont font(int pixelSize = 16);
// Glyph indexes of a text laid out as the card lays it out, run by run; a 0
// is a character no font could draw.
[[nodiscard]] QList<quint32> glyphs(const QString &text, int pixelSize = 16);

// The selection's U+FFFC placeholders left out.
[[nodiscard]] QString withoutPlaceholders(QString text);
// The site address, "/document/" and the web id as one encoded segment.
[[nodiscard]] QString documentLink(const QString &webId);
[[nodiscard]] QString documentShareText(const QString &title, const QString &webId);
[[nodiscard]] QString quotationShareText(const QString &title, const QString &quotation, const QString &page,
                                         const QString &webId);

// "image.png" in the private temporary folder.
[[nodiscard]] QString outputPath();

// Loads the cover, paints the card and writes "image.png" on a worker
// thread, then shows the share panel over the caller's window; ends when
// the panel closes. Waits for earlier generations first. A caller gone in
// the meantime is not touched: nothing is shown.
QCoro::Task<void> generate(QWidget *context, QString coverAddress, Content content, QString shareText);
}  // namespace sharecard
