#pragma once
// The sheet in which a selection becomes a highlight: one of the four
// palette colours, an optional note, and the store button. A store that
// fails says so and keeps the sheet open.
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>

class BookDatabase;
class OverlayHandle;
class QLineEdit;
class QPushButton;

class HighlightBottomSheet final : public QWidget {
  Q_OBJECT
public:
  struct Inputs {
    QString documentId;
    QString pageHtml;
    int pageNumber = 0;
    int start = 0;  // the selection's offsets less the "\n" before them
    int end = 0;
    QString selectedText;
    BookDatabase *db = nullptr;
    std::function<void()> onSaved;
  };

  explicit HighlightBottomSheet(Inputs inputs, QWidget *parent = nullptr);
  // Opens the sheet over the window that holds `context`.
  static OverlayHandle *show(QWidget *context, Inputs inputs);

  [[nodiscard]] QString chosenColor() const { return color_; }
  void chooseColor(const QString &id);
  [[nodiscard]] QLineEdit *noteField() const { return note_; }
  [[nodiscard]] QPushButton *submitButton() const { return submit_; }
  // The stored offsets: the corrected ones plus the <br> tags before them.
  [[nodiscard]] std::pair<int, int> storedOffsets() const;

  // The store button.
  QCoro::Task<> submit();

Q_SIGNALS:
  void colorChosen(const QString &id);

private:
  Inputs inputs_;
  QString color_ = QStringLiteral("1");
  QLineEdit *note_;
  QPushButton *submit_;
  bool storing_ = false;
};
