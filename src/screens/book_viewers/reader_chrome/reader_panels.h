#pragma once
// The chrome's small panels: the go-to box above the bottom bar, the
// bookmarks sheet and the settings sheet.
#include "screens/book_viewers/reader_chrome/reader_settings.h"

#include <QFrame>
#include <QList>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// A go-to box's text as a whole number: ASCII, Persian or Arabic-Indic
// digits with an optional sign, blanks ignored; nothing otherwise.
std::optional<int> parseGoToNumber(const QString &text);

// A card 175 wide: its title, then the "go to" button at the start of a
// one-line field for a page number.
class GoToBox final : public QFrame {
  Q_OBJECT
public:
  explicit GoToBox(bool enterSubmits, QWidget *parent = nullptr);
  void setColors(const QColor &background, const QColor &title);
  [[nodiscard]] QLineEdit *field() const { return field_; }
  [[nodiscard]] QPushButton *goButton() const { return go_; }

  static constexpr int kWidth = 175;

Q_SIGNALS:
  void submitted(const QString &text);

protected:
  void paintEvent(QPaintEvent *) override;
  void changeEvent(QEvent *event) override;

private:
  // Rounds the button's outer corners, on whichever side it stands.
  void styleGoButton();

  QColor background_ = Qt::white;
  QLabel *title_;
  QLineEdit *field_;
  QPushButton *go_;
};

// The bookmarks sheet: its title and one row per bookmark, in list order.
class BookmarksSheet final : public QWidget {
  Q_OBJECT
public:
  // `shown` is each bookmark as its row reads it (a chapter index reads one higher).
  BookmarksSheet(const QList<int> &positions, const QList<int> &shown, QWidget *parent = nullptr);
  [[nodiscard]] QList<QPushButton *> rows() const { return rows_; }
  [[nodiscard]] QSize sizeHint() const override { return {600, 10000}; }

Q_SIGNALS:
  void rowClicked(int position);

private:
  QList<QPushButton *> rows_;
};

// The settings sheet: theme, font size, line spacing and font. It changes
// the settings it is given at once and says so; it has no confirm action.
class SettingsSheet final : public QWidget {
  Q_OBJECT
public:
  SettingsSheet(const ReaderSettings &settings, const QList<ReaderFont> &fonts, bool themedToggle,
                QWidget *parent = nullptr);
  [[nodiscard]] const ReaderSettings &settings() const { return settings_; }

  [[nodiscard]] QPushButton *themeButton(ThemeMode theme) const;
  [[nodiscard]] QToolButton *fontSizeMinus() const { return sizeMinus_; }
  [[nodiscard]] QToolButton *fontSizePlus() const { return sizePlus_; }
  [[nodiscard]] QToolButton *lineHeightMinus() const { return lineMinus_; }
  [[nodiscard]] QToolButton *lineHeightPlus() const { return linePlus_; }
  [[nodiscard]] QLabel *fontSizeLabel() const { return sizeLabel_; }
  [[nodiscard]] QLabel *lineHeightLabel() const { return lineLabel_; }
  [[nodiscard]] QComboBox *fontBox() const { return fontBox_; }

Q_SIGNALS:
  void themeChanged(const ReaderSettings &settings);
  void settingsChanged(const ReaderSettings &settings);

private:
  void redraw();

  ReaderSettings settings_;
  QList<QPushButton *> themes_;
  QToolButton *sizeMinus_;
  QToolButton *sizePlus_;
  QToolButton *lineMinus_;
  QToolButton *linePlus_;
  QLabel *sizeLabel_;
  QLabel *lineLabel_;
  QComboBox *fontBox_;
};
