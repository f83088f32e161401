#pragma once
// Pieces the login and register screens share: the white-outlined field on
// the brand colour with its prefix box, the white button that turns into a
// spinner while its request runs, a text link, and the code form.
//
// Fields validate only when their form is submitted (validate()), never
// while typing; a validator that returns an empty text marks the field
// invalid without a message.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QStackedLayout;

namespace auth {
inline const QColor brand = QColor(0xFF009883);
inline const QColor pageGrey = QColor(0xFFF1F5F7);
inline const QColor linkYellow = QColor(0xFFFFEB3B);
inline const QColor errorRed = QColor(0xFFF44336);
inline const QColor invalidOutline = QColor(0xFFFF8A80);
// The hint of every phone field: a sample mobile number.
inline constexpr char phoneHint[] = "09123456789";

// A plain fill of `w` in `color`.
inline void paintBackground(QWidget *w, const QColor &color) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, color);
  w->setPalette(pal);
}

// The national number in international form: the first character dropped
// and "98" put before the rest.
QString internationalPhone(const QString &nationalNumber);
// The number a code went to: the one its request named, else a whole
// national number still in the field, in international form; empty when
// there is neither.
QString sentPhone(const QString &requestedPhone, const QString &typedPhone);
// A bar at the bottom of the window with plain text.
void notice(QWidget *context, const QString &text, const QColor &background, int durationMs,
            const QString &fontFamily = {});
}  // namespace auth

// nullopt: valid; a text: invalid, with that message (empty: no message).
using FieldValidator = std::function<std::optional<QString>(const QString &)>;

struct AuthFieldStyle {
  QString prefixIcon;        // resource path of the prefix box's picture
  int prefixIconSize = 24;
  QString hint;
  int maxLength = 0;         // 0: no limit
  bool digitsOnly = false;
  bool password = false;     // hidden text, with the eye button
  const char *fontFamily = "sans";
  bool bold = true;
  QColor invalidOutline = auth::invalidOutline;  // white keeps the outline as it is
};

class AuthTextField final : public QWidget {
  Q_OBJECT
public:
  static constexpr int fieldHeight = 56;
  static constexpr int prefixWidth = 64;

  AuthTextField(const AuthFieldStyle &style, QString *text, QWidget *parent = nullptr);

  [[nodiscard]] QLineEdit *lineEdit() const { return edit_; }
  [[nodiscard]] QString text() const;
  void setValidator(FieldValidator validator) { validator_ = std::move(validator); }
  // Runs the validator and shows its outcome; true when valid.
  bool validate();
  void setError(std::optional<QString> message);
  [[nodiscard]] bool isInvalid() const { return error_.has_value(); }
  [[nodiscard]] QString errorText() const { return error_.value_or(QString()); }
  void setObscured(bool obscured);
  [[nodiscard]] bool isObscured() const { return obscured_; }

Q_SIGNALS:
  void eyeToggled();

protected:
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  AuthFieldStyle style_;
  QString *text_;
  QWidget *box_;
  QLineEdit *edit_;
  QLabel *eye_ = nullptr;
  QLabel *errorLabel_;
  FieldValidator validator_;
  std::optional<QString> error_;
  bool obscured_ = false;
};

// The white button of the forms; a white spinner stands in its place while
// its request runs. No hover or press tint; reached by Tab it wears a ring,
// and Enter or Space press it.
class AuthButton final : public QWidget {
  Q_OBJECT
public:
  AuthButton(const QString &text, QSize size, const QString &icon = {}, QWidget *parent = nullptr);
  void setLoading(bool loading);
  [[nodiscard]] bool isLoading() const { return loading_; }
  // An extra control shown beside the spinner (the Google sign-in's cancel).
  void setLoadingExtra(QWidget *extra);
  [[nodiscard]] QString text() const { return text_; }
  void setText(const QString &text, const QString &icon = {});

Q_SIGNALS:
  void clicked();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QString text_;
  QPixmap icon_;
  QStackedLayout *stack_;
  QWidget *face_;
  QWidget *busy_;
  bool loading_ = false;
};

// A text that acts on a click.
class AuthLink final : public QLabel {
  Q_OBJECT
public:
  AuthLink(const QString &text, const QColor &color, bool underline, QFont font, QWidget *parent = nullptr);

Q_SIGNALS:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
};

// The form of the four-digit code: title, label, field, confirm button and
// the "wrong number" line.
class CodeForm final : public QWidget {
  Q_OBJECT
public:
  struct Options {
    QString title;
    bool autofocus = true;
    bool mobile = false;   // the register screen's full-screen variant
  };
  CodeForm(const Options &options, QString *code, QWidget *parent = nullptr);
  [[nodiscard]] AuthTextField *field() const { return field_; }
  [[nodiscard]] AuthButton *confirmButton() const { return confirm_; }
  [[nodiscard]] AuthLink *changeNumberLink() const { return change_; }
  [[nodiscard]] bool autofocus() const { return autofocus_; }
  // Exactly four characters; otherwise the "code_is_not_correct" notice and
  // the same text under the field.
  bool validate();

Q_SIGNALS:
  void submitted();
  void changeNumber();

private:
  AuthTextField *field_;
  AuthButton *confirm_;
  AuthLink *change_;
  bool autofocus_;
};

// Layout helpers of the forms.
namespace authui {
QWidget *title(const QString &text, QWidget *parent);
// A label above a field, at the reading direction's start.
QWidget *labelled(const QString &label, int labelSize, QWidget *field, QWidget *parent);
// Text and a link side by side, centred.
QWidget *linkRow(const QString &text, AuthLink *link, QWidget *parent);
AuthTextField *phoneField(QString *text, QWidget *parent, const QColor &invalidOutline = auth::invalidOutline);
// The full-screen layouts: `content` on the brand colour, scrolling when the
// window is too low for it.
QWidget *brandScroll(QWidget *content, QWidget *parent);
}  // namespace authui
