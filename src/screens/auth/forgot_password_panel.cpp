/*
 * Builds the forgot-password panel: a title, an e-mail field mirrored into the caller's string, a
 * hidden error label, and a row with cancel, submit and a hidden spinner. The buttons only emit
 * cancelled and submitted; the owner calls validate before sending and setLoading while the
 * request runs, which swaps submit for the spinner.
 */
#include "screens/auth/forgot_password_panel.h"

#include "core/localization.h"
#include "screens/auth/auth_widgets.h"
#include "screens/main_view/shell_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Flat, borderless text button in the brand green with a tinted hover; both actions use it.
QPushButton *textButton(const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(shell::font("yekan", 16));
  b->setStyleSheet(QStringLiteral("QPushButton { color: #009883; border: none; padding: 8px 14px; background: transparent; }"
                                  "QPushButton:hover { background: rgba(0, 152, 131, 20); border-radius: 8px; }"));
  return b;
}
}  // namespace

ForgotPasswordPanel::ForgotPasswordPanel(QString *email, QWidget *parent) : QWidget(parent), email_(email) {
  setObjectName(QStringLiteral("forgotPasswordPanel"));
  setMinimumWidth(360);
  setMaximumWidth(440);
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 12);
  col->setSpacing(10);
  auto *title = new QLabel(loc::t("forgot_password"), this);
  title->setFont(shell::font("yekan", 20, true));
  title->setStyleSheet(QStringLiteral("color: #222222;"));
  col->addWidget(title);

  auto *label = new QLabel(loc::t("email"), this);
  label->setFont(shell::font("yekan", 14));
  label->setStyleSheet(QStringLiteral("color: #555555;"));
  col->addWidget(label);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("emailField"));
  field_->setPlaceholderText(loc::t("enter_email"));
  field_->setFont(shell::font("sans", 15));
  field_->setMinimumHeight(44);
  field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #9E9E9E; border-radius: 6px; padding: 0 10px; }"
                                       "QLineEdit:focus { border: 2px solid #009883; }"));
  // `email` may be null; when given, the field starts from the stored address and every edit
  // writes back, so the text survives closing and reopening the panel.
  if (email_) field_->setText(*email_);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (email_) *email_ = t;
  });
  col->addWidget(field_);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("emailError"));
  error_->setFont(shell::font("yekan", 13));
  error_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
  error_->hide();
  col->addWidget(error_);

  auto *actions = new QHBoxLayout;
  actions->setSpacing(8);
  // The stretch pushes cancel, submit and the spinner to the far end of the row.
  actions->addStretch(1);
  cancel_ = textButton(loc::t("cancel"), this);
  cancel_->setObjectName(QStringLiteral("forgotCancel"));
  connect(cancel_, &QPushButton::clicked, this, &ForgotPasswordPanel::cancelled);
  actions->addWidget(cancel_);
  submit_ = textButton(loc::t("submit"), this);
  submit_->setObjectName(QStringLiteral("forgotSubmit"));
  connect(submit_, &QPushButton::clicked, this, &ForgotPasswordPanel::submitted);
  actions->addWidget(submit_);
  spinner_ = new ShellSpinner(24, auth::brand, this);
  spinner_->hide();
  actions->addWidget(spinner_);
  col->addLayout(actions);
}

QString ForgotPasswordPanel::errorText() const { return error_->text(); }

bool ForgotPasswordPanel::validate() {
  const QString text = field_->text();
  QString message;
  // Only the presence of '@' is checked, so "a@" passes and the function returns true.
  if (text.isEmpty()) message = loc::t("email_required");
  else if (!text.contains(QLatin1Char('@'))) message = loc::t("invalid_email");
  // The label shows only when there is a message, so a valid entry hides an earlier error.
  error_->setText(message);
  error_->setVisible(!message.isEmpty());
  return message.isEmpty();
}

void ForgotPasswordPanel::setLoading(bool loading) {
  // While loading, the spinner stands where submit was, so the button cannot be clicked again;
  // cancel stays available.
  loading_ = loading;
  submit_->setVisible(!loading);
  spinner_->setVisible(loading);
}
