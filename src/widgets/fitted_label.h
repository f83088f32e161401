#pragma once
// A one-line label that never draws past its box: a text wider than the
// label is cut with an ellipsis at its end (in the text's own direction),
// and the whole text becomes the tool tip. Long translations stay readable
// where a plain label would be clipped at its edges.
#include <QLabel>

// The text to draw in a box `width` wide: `font` shrinks (down to two thirds
// of its size) until the text fits, and only a text still too wide is cut
// with an ellipsis, before its last `kept` characters.
QString fitText(QFont &font, const QString &text, int width, qsizetype kept = 0);

class FittedLabel : public QLabel {
  Q_OBJECT
public:
  explicit FittedLabel(const QString &text = {}, QWidget *parent = nullptr);

  // Hides QLabel::setText: the whole text is kept, the shown one fitted.
  void setText(const QString &text);
  [[nodiscard]] QString fullText() const { return full_; }
  [[nodiscard]] bool isElided() const { return elided_; }
  // A text too wide draws smaller first (as fitText does), and only what is
  // still too wide at the smallest size is cut.
  void setShrinkable(bool shrinkable);

  // As wide as the whole text, but content with a few characters.
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  void refit();
  [[nodiscard]] QFontMetrics wholeMetrics() const;
  QString full_;
  bool elided_ = false;
  bool shrinkable_ = false;
  bool shrinking_ = false;  // the font being set is the fitted one
  QFont base_;              // the font set from outside
};
