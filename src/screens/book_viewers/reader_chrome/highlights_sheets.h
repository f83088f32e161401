#pragma once
// The two sheets of the highlights list: the list itself and the sheet that
// edits one highlight's note and colour. They only show and collect; the
// reader's HighlightsList does the reading and writing.
#include "screens/book_viewers/reader_chrome/highlights_list_view.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Share of the window's height each sheet takes.
namespace highlights_list {
double listHeightFraction(HighlightsListKind kind);
double editHeightFraction(HighlightsListKind kind);
}  // namespace highlights_list

class HighlightsListSheet;
namespace highlights_list {
// The content of the list sheet for the rows read.
HighlightsListSheet *buildHighlightsList(HighlightsListKind kind, QList<HighlightRow> rows);
}  // namespace highlights_list

class HighlightsListSheet final : public QWidget {
  Q_OBJECT
public:
  HighlightsListSheet(HighlightsListKind kind, QList<HighlightRow> rows, QWidget *parent = nullptr);
  [[nodiscard]] HighlightsListView *view() const { return view_; }
  // "no_highlight" (text reader, no rows); null otherwise.
  [[nodiscard]] QLabel *emptyLabel() const { return empty_; }
  void setRows(QList<HighlightRow> rows);
  // As tall as the overlay lets it be.
  [[nodiscard]] QSize sizeHint() const override { return {400, 100000}; }

private:
  HighlightsListKind kind_;
  HighlightsListView *view_ = nullptr;
  QLabel *empty_ = nullptr;
};

// One palette colour of the edit sheet, ringed when chosen.
class HighlightColorCircle final : public QAbstractButton {
  Q_OBJECT
public:
  HighlightColorCircle(QString id, QString colorText, int diameter, QWidget *parent = nullptr);
  [[nodiscard]] const QString &id() const { return id_; }
  [[nodiscard]] const QString &colorText() const { return colorText_; }
  [[nodiscard]] QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QString id_;
  QString colorText_;
  int diameter_;
};

class HighlightEditSheet final : public QWidget {
  Q_OBJECT
public:
  HighlightEditSheet(HighlightsListKind kind, const HighlightRow &row, QWidget *parent = nullptr);

  [[nodiscard]] qint64 highlightId() const { return row_.id; }
  [[nodiscard]] const HighlightRow &row() const { return row_; }
  [[nodiscard]] QString chosenColor() const { return chosen_; }
  void chooseColor(const QString &id);
  [[nodiscard]] const QList<HighlightColorCircle *> &circles() const { return circles_; }
  // The field's text; the row's note exactly when the field was not changed.
  [[nodiscard]] QString noteToStore() const;
  [[nodiscard]] QString fieldText() const;
  void setFieldText(const QString &text);
  [[nodiscard]] QWidget *field() const;
  [[nodiscard]] QPushButton *saveButton() const { return save_; }
  // While a save runs the button takes no clicks.
  void setSaving(bool saving);
  [[nodiscard]] bool isSaving() const { return saving_; }
  [[nodiscard]] QSize sizeHint() const override { return {400, 100000}; }

Q_SIGNALS:
  void saveClicked();

private:
  // `_colorCircle`: one choice of the sheet.
  HighlightColorCircle *colorCircle_(const QString &id, const QString &colorText, int diameter);
  void ringChosen();

  HighlightsListKind kind_;
  HighlightRow row_;
  QString chosen_;
  QString shownNote_;  // the field's text as first shown
  QPlainTextEdit *noteArea_ = nullptr;
  QLineEdit *noteLine_ = nullptr;
  QList<HighlightColorCircle *> circles_;
  QPushButton *save_ = nullptr;
  bool saving_ = false;
};
