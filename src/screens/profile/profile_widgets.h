#pragma once
// Small pieces of the profile page: a white rounded card, a row that reports
// a tap, plain-text labels, the round avatar and the row marks.
#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace profile {
inline const QColor brand = QColor(0xFF009883);
inline const QColor ink = QColor(0, 0, 0, 222);  // black at 87 %
inline const QColor red = QColor(0xFFF44336);
inline const QColor lightDivider = QColor(0xFFD9D9D9);
inline const QString sampleAvatar = QStringLiteral(":/assets/icons/profile_sample.png");

// A one-line label that shows its text as typed, never as markup.
QLabel *text(const QString &content, const QFont &font, const QColor &color = ink);
// Gives a label of any kind the look `text` gives its own.
QLabel *styleText(QLabel *label, const QFont &font, const QColor &color = ink);
// A bundled picture at a size, painted over in one colour.
QPixmap tinted(const QString &path, int size, const QColor &color, qreal dpr);
// A chevron or arrow that points the way the line reads on.
QPixmap forward(const QColor &color, int size, bool rtl, qreal dpr);
// A thin horizontal rule.
QWidget *divider(const QColor &color, qreal thickness, int above, int below, int sides = 0);
// The round picture of a user record's "image": the sample picture for an
// address that is not http(s), with nothing asked or read then.
QWidget *avatar(const QString &address, int size);
}  // namespace profile

// A white card with rounded corners, with or without a light shadow.
class ProfileCard final : public QWidget {
  Q_OBJECT
public:
  // `outer`: room kept around the card inside the widget.
  explicit ProfileCard(int radius, bool shadow, QMargins outer = {}, QWidget *parent = nullptr);
  static constexpr int shadowRoom = 4;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int radius_;
  bool shadow_;
  QMargins outer_;
};

// A row that reports a tap anywhere on it; no highlight of its own.
class TapRow final : public QWidget {
  Q_OBJECT
public:
  explicit TapRow(QWidget *parent = nullptr);
  // Taps the row as a click would (for tests and the keyboard).
  void tap() { Q_EMIT clicked(); }

Q_SIGNALS:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
};
