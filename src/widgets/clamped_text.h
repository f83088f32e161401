#pragma once
// A text of the service drawn as plain text (never read as markup) over at
// most a given number of lines, the last one cut with an ellipsis when the
// text goes on. Its height follows its width; the direction of each text is
// its own (a Persian title reads right to left in an English interface).
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class ClampedText final : public QWidget {
  Q_OBJECT
public:
  // `maxLines` 0: as many lines as the text needs.
  ClampedText(const QString &text, const QFont &font, const QColor &color, int maxLines,
              Qt::Alignment alignment = Qt::AlignLeading, QWidget *parent = nullptr);

  void setText(const QString &text);
  [[nodiscard]] const QString &text() const { return text_; }
  void setColor(const QColor &color);
  // 0: as many lines as the text needs.
  void setMaxLines(int maxLines);
  // The lines drawn at the current width, and whether the text was cut.
  [[nodiscard]] int shownLines() const;
  [[nodiscard]] bool isElided() const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  struct Laid {
    int lines = 0;        // lines drawn
    bool elided = false;  // more text than lines
  };
  [[nodiscard]] Laid lay(int width, class QPainter *painter) const;

  QString text_;
  QFont font_;
  QColor color_;
  int maxLines_;
  Qt::Alignment alignment_;
};
