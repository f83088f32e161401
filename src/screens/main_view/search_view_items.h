#pragma once
// The pieces the quick search's two forms are made of: readers of a hit's
// fields, a tile the keyboard can reach, wrapped and elided plain text, the
// rate star and a network picture with its fallback.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

namespace searchhits {
enum class Kind { Book, Publisher, Producer, Author };

// "book", "publisher", "producer", "author": the kind names of the lists.
QString kindName(Kind kind);
// The hit's "web_id" when a page can be opened with it: a non-empty text
// other than "." and "..".
std::optional<QString> webId(const QJsonObject &hit);
// "rate" as a finite number; nullopt when absent or not a number.
std::optional<double> rate(const QJsonObject &hit);
// The rate as the service wrote it (numbers without a trailing ".0").
QString rateText(const QJsonObject &hit);
// The price line of a document hit (price::of with "toman"); nullopt when
// "digital_price" is no price that can be paid.
std::optional<QString> priceText(const QJsonObject &hit);
// The first author's "title" (empty when there is none) and the
// publisher's "title" (nullopt when the hit has no publisher).
QString firstAuthor(const QJsonObject &hit);
std::optional<QString> publisherTitle(const QJsonObject &hit);
// A font of a logical family at a pixel size.
QFont font(const char *logical, int pixelSize, QFont::Weight weight = QFont::Normal);
// A tab's label "name(count)" fitted to `width`: drawn smaller first (down
// to two thirds of `font`), then its name shortened; the count always shows.
QString fitTab(QFont &font, const QString &label, int width);
}  // namespace searchhits

// A hit, a link or a title row: a click or Return activates it. It takes
// focus only from the keyboard, so its frame shows only for keyboard focus.
class SearchTile : public QWidget {
  Q_OBJECT
public:
  explicit SearchTile(QWidget *parent = nullptr);
  // Corner radius of the focus frame, and its colour.
  void setFrame(int radius, const QColor &color);
  // A filled rounded background under the children.
  void setBackground(const QColor &color, int radius);

Q_SIGNALS:
  void activated();

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  class Frame;
  Frame *frame_ = nullptr;
  bool pressed_ = false;
  QColor background_ = Qt::transparent;
  int backgroundRadius_ = 0;
};

// Plain text that wraps at most maxLines lines and ends with an ellipsis
// when cut. Its paragraph runs in the widget's layout direction.
class ElidedText final : public QWidget {
  Q_OBJECT
public:
  ElidedText(const QString &text, const QFont &font, const QColor &color, int maxLines,
             Qt::Alignment alignment = Qt::AlignLeading, QWidget *parent = nullptr);
  [[nodiscard]] QString text() const { return text_; }
  // The lines as drawn at the current width, the ellipsis included.
  [[nodiscard]] QStringList shownLines() const;
  void setUnderline(bool on);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  QString text_;
  QFont font_;
  QColor color_;
  int maxLines_;
  Qt::Alignment alignment_;
};

// The rate's star: full above 2.5, else half (the start-side half filled).
class RateStar final : public QWidget {
  Q_OBJECT
public:
  RateStar(double rate, int size, const QColor &color, QWidget *parent = nullptr);
  [[nodiscard]] bool isFull() const { return full_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool full_;
  QColor color_;
};

// A picture from the network at a fixed height, its width following the
// picture's proportions up to maxWidth, with rounded corners; a grey box or
// a fallback asset when it cannot be had. Replies after the widget has
// gone are dropped.
class HitPicture final : public QWidget {
  Q_OBJECT
public:
  HitPicture(const QString &address, QSize box, int radius, bool followProportions,
             const QString &fallbackAsset = {}, QWidget *parent = nullptr);
  [[nodiscard]] bool loaded() const { return !image_.isNull() && !fallback_; }
  [[nodiscard]] bool failed() const { return done_ && !loaded(); }

Q_SIGNALS:
  void finished();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QCoro::Task<> fetch(QString address);
  QImage image_;
  QSize box_;
  int radius_;
  bool follow_;
  QString fallbackAsset_;
  bool fallback_ = false;
  bool done_ = false;
};

// The desktop form's four equal tabs on the brand colour, upper corners
// rounded; the chosen one is framed with a white line at its foot.
class SearchTabStrip final : public QWidget {
  Q_OBJECT
public:
  explicit SearchTabStrip(QWidget *parent = nullptr);
  void setLabels(const QStringList &labels);
  [[nodiscard]] const QStringList &labels() const { return labels_; }
  void setCurrent(int index);
  [[nodiscard]] int current() const { return current_; }
  // Where a tab is drawn (the first one at the start side).
  [[nodiscard]] QRect tabRect(int index) const;

Q_SIGNALS:
  void tabClicked(int index);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QStringList labels_;
  int current_ = 0;
};

// An arrow pointing forward in the reading direction.
class ForwardArrow final : public QWidget {
  Q_OBJECT
public:
  ForwardArrow(const QColor &color, int size, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor color_;
};
