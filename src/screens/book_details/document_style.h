#pragma once
// What the document page's cards share: colours, fonts by reading direction,
// plain-text labels for the service's texts, links and chips into the
// catalogue, a white panel, a sideways row, a spinner and small icons drawn
// in code.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QPainter;
class QScrollArea;

namespace docpage {
inline const QColor brand = QColor(0xFF009883);
inline const QColor brandDark = QColor(0xFF015247);   // link hover tint
inline const QColor ink = QColor(0, 0, 0, 222);       // black at 87 %
inline const QColor faint = QColor(0, 0, 0, 66);      // black at 26 %
inline const QColor grey = QColor(0xFF9E9E9E);
inline const QColor divider = QColor(0xFFE0E0E0);
inline const QColor star = QColor(0xFFFFC107);

// A bundled family at a pixel size.
QFont font(const char *logical, double pixelSize, bool bold = false);
// "sans" when the interface reads right to left, else "yekan".
const char *family(bool rtl);

// Alignment at the start of the interface's reading direction, whatever
// the direction of the text itself.
Qt::Alignment start(bool rtl);
// A thin brand-coloured scroll bar.
QString scrollBarStyle(Qt::Orientation orientation);
// Makes a scroll area see-through and gives its bars the thin style.
void plainScrolling(QAbstractScrollArea *area);
// A brand ring over `target` while the keys brought the keyboard to it
// (keys::markKeyboardFocus), for a stop that keeps its own keys: a text
// whose Enter follows a link, a view that scrolls by the arrows.
void keyRing(QWidget *target, qreal radius = 8);

// A label for a text of the service: never read as markup; it stands at the
// start of the interface's reading direction.
QLabel *label(const QString &text, const QFont &font, const QColor &color = ink, QWidget *parent = nullptr);
// Pushes a catalogue path with the web id as its argument.
void open(const QString &prefix, const QString &webId);

// Underlined brand-coloured text that opens a catalogue path; tinted while
// the pointer is over it. `elide`: cut with an ellipsis when narrow, else
// the text wraps when `wrap` is set.
QWidget *link(const QString &text, const QString &prefix, const QString &webId, const QFont &font, bool wrap = false,
              bool elide = false, QWidget *parent = nullptr);
// A pill with a thin border around a title; opens a catalogue path.
QWidget *chip(const QString &title, const QString &prefix, const QString &webId, const QColor &border,
              QWidget *parent = nullptr);

// A white panel with rounded corners; `elevation` > 0 draws a soft shadow
// (and keeps room for it), `border` a thin outline.
class Panel final : public QWidget {
  Q_OBJECT
public:
  explicit Panel(int radius, int elevation = 0, QColor border = QColor(), QWidget *parent = nullptr);
  void setCorners(bool top, bool bottom);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int radius_;
  int elevation_;
  QColor border_;
  bool top_ = true;
  bool bottom_ = true;
};

// Children one after the other in reading order, `spacing` apart, centred
// or at the bottom; what does not fit is cut off. Its least width is 0, so
// a long row never widens the card.
class Row final : public QWidget {
  Q_OBJECT
public:
  explicit Row(int spacing, Qt::Alignment vertical = Qt::AlignVCenter, QWidget *parent = nullptr);
  void add(QWidget *child);
  [[nodiscard]] int contentWidth() const;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  bool event(QEvent *event) override;

private:
  void place();
  int spacing_;
  Qt::Alignment vertical_;
  QList<QWidget *> children_;
};

// A row that scrolls sideways (by wheel, bar or drag) when it does not fit,
// `height` tall (0: the row's own height and a pixel above and below).
// `fill` adds the row's children; the row stands in its place while it does,
// so nothing built here is moved (and styled) a second time.
QScrollArea *sideways(int height, const std::function<void(Row *)> &fill, QWidget *parent, int spacing = 0,
                      Qt::Alignment vertical = Qt::AlignVCenter);

// A turning arc, while something loads.
class Spinner final : public QWidget {
  Q_OBJECT
public:
  explicit Spinner(int size, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
  void timerEvent(QTimerEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  int angle_ = 0;
  int timer_ = 0;
};

// Icons drawn in code, inside `box`.
enum class Icon { Bookmark, BookmarkFilled, Share, Star, Menu, Document };
void paintIcon(QPainter &p, Icon icon, const QRectF &box, const QColor &color);
// A tappable icon of `size`.
class IconButton final : public QWidget {
  Q_OBJECT
public:
  IconButton(Icon icon, int size, const QColor &color, QWidget *parent = nullptr);
  void setIcon(Icon icon);
  [[nodiscard]] Icon icon() const { return icon_; }

Q_SIGNALS:
  void clicked();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  Icon icon_;
  QColor color_;
  bool pressed_ = false;
};

// A filled brand-coloured button with white text.
class FilledButton final : public QAbstractButton {
  Q_OBJECT
public:
  FilledButton(const QString &text, const QFont &font, QWidget *parent = nullptr);
  void setColors(const QColor &background, const QColor &text);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  // The second press of a double-click is no second tap: each of these
  // buttons starts an action (a payment, a cart change, a code) that goes
  // out once per tap.
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  // Enter presses it as Space does, once however long it is held.
  void keyPressEvent(QKeyEvent *event) override;

private:
  QColor background_ = brand;
  QColor textColor_ = Qt::white;
};
}  // namespace docpage
