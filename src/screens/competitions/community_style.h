#pragma once
// What the community pages (competitions, news, questions and answers, the
// about page) share: colours, fonts, the page's scrolling area, plain-text
// labels, cards drawn white with a soft shadow, an outlined button box, the
// close view, and the paths built from the service's ids.
#include <QColor>
#include <QFont>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;

namespace community {
inline const QColor brand = QColor(0xFF009883);
inline const QColor grey = QColor(0xFF757575);
inline const QColor lightGrey = QColor(0xFFE0E0E0);
inline const QColor ink = QColor(0, 0, 0, 222);  // black at 87 %
inline const QColor dark = QColor(0xFF212121);

// A bundled family ("sans", "yekan") at a pixel size.
QFont font(const char *logical, double pixelSize, int weight = QFont::Normal);

// The path of an id of the service below a route prefix, the id as one
// segment; none for an empty id, "." or "..", which name no page.
std::optional<QString> idPath(const QString &prefix, const QString &id);
// Pushes "<prefix><id>" with the id as the argument; false (nothing pushed)
// when the id names no page or no router runs.
bool openId(const QString &prefix, const QString &id);

// A vertical scroll area over `content`, see-through, with the brand's thin
// scroll bar; the content can be dragged too.
QScrollArea *scrolling(QWidget *content);

// A label of service text in one font and colour, never read as rich text.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

// A centred close icon, for a failed load without a retry.
QWidget *closeIconView();

// A white card with rounded corners and, when `elevation` > 0, a soft
// shadow under it (the card keeps room for it inside its margins).
class Card final : public QWidget {
  Q_OBJECT
public:
  explicit Card(double radius, int elevation = 0, QWidget *parent = nullptr);
  // The card's own area, inside the room kept for the shadow.
  [[nodiscard]] QRectF cardRect() const;
  void setFill(const QColor &color);
  void setBorder(const QColor &color, double width);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  double radius_;
  int elevation_;
  QColor fill_ = Qt::white;
  QColor border_;
  double borderWidth_ = 0;
};

// A box of fixed size with a brand-coloured border around a text.
class OutlineBox final : public QWidget {
  Q_OBJECT
public:
  OutlineBox(const QString &text, const QFont &font, QSize size, QWidget *parent = nullptr);
  [[nodiscard]] QString text() const { return text_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QString text_;
  QFont font_;
};
}  // namespace community
