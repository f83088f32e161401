// The cart page's three sections: charging the wallet, the discount code and
// the gift form. Their fields keep their texts in the page's state, so a
// reload of the page builds them again as they were.
#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/document_style.h"
#include "screens/cart/cart_screen.h"
#include "screens/cart/cart_widgets.h"
#include "widgets/digits_validator.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

using namespace docpage;

namespace {
// Shared stylesheet for line and text fields: a grey rounded border, and a thicker coloured one
// while focused.
const char *kFieldStyle =
    "QLineEdit, QPlainTextEdit { background: white; border: 1px solid #BDBDBD; border-radius: 8px; padding: 6px 8px; }"
    "QLineEdit:focus, QPlainTextEdit:focus { border: 1.5px solid #009883; }";

// Each error label starts hidden; refresh shows it only while errors are on and the label has
// text.
QLabel *errorLabel(QWidget *parent, const char *name) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(docpage::font("sans", 12));
  label->setStyleSheet(QStringLiteral("color: #F44336;"));
  label->hide();
  return label;
}

QLabel *caption(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setFont(docpage::font("sans", 13));
  return label;
}
}  // namespace

QWidget *CartScreen::walletSection() {
  auto *box = new QWidget;
  box->setObjectName(QStringLiteral("walletSection"));
  auto *col = new QVBoxLayout(box);
  col->setContentsMargins(12, 8, 12, 12);
  col->setSpacing(6);
  auto *hint = caption(loc::t("charge_wallet_title"), box);
  hint->setWordWrap(true);
  col->addWidget(hint);
  auto *group = new QButtonGroup(box);
  // One radio per credit package from the last success. The choice lives in selectedPackage, not
  // in the group, so it survives a rebuild.
  for (const QJsonValue &v : success_.credits) {
    const QJsonObject package = v.toObject();
    auto *radio = new QRadioButton(json::text(package, QStringLiteral("description")), box);
    radio->setObjectName(QStringLiteral("package_") + json::text(package, QStringLiteral("id")));
    radio->setFont(docpage::font("sans", 14));
    // A radio is checked again when its package equals the stored one, comparing the whole JSON
    // objects.
    radio->setChecked(selectedPackage && *selectedPackage == package);
    group->addButton(radio);
    connect(radio, &QRadioButton::toggled, this, [this, package](bool on) {
      // Only turning a radio on records its package: in the exclusive group, a radio turning off
      // always comes with another turning on.
      if (on) selectedPackage = package;
    });
    col->addWidget(radio);
  }
  auto *pay = new FilledButton(loc::t("pay"), docpage::font("sans", 14, true), box);
  pay->setObjectName(QStringLiteral("walletPay"));
  pay->setFixedHeight(40);
  connect(pay, &QAbstractButton::clicked, this, &CartScreen::chargeWallet);
  // Kept so refresh can disable it while busy().
  walletPay_ = pay;
  col->addWidget(pay);
  return box;
}

QWidget *CartScreen::discountSection(bool mobile) {
  auto *box = new QWidget;
  box->setObjectName(QStringLiteral("discountSection"));
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(12, 8, 12, 12);
  row->setSpacing(8);
  // The field starts from codeController, so a rebuilt section keeps the typed text.
  auto *field = new QLineEdit(codeController, box);
  field->setObjectName(QStringLiteral("codeField"));
  field->setPlaceholderText(loc::t("discount_code"));
  field->setFont(docpage::font("sans", 14));
  field->setStyleSheet(QString::fromLatin1(kFieldStyle));
  // On desktop the input method is asked to prefer digits; on mobile it gets no hint.
  field->setInputMethodHints(mobile ? Qt::ImhNone : Qt::ImhPreferNumbers);
  connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { codeController = text; });
  codeField_ = field;
  row->addWidget(field, 1);

  auto *confirm = new FilledButton(loc::t("confirm"), docpage::font("sans", 14, true), box);
  confirm->setObjectName(QStringLiteral("codeConfirm"));
  confirm->setColors(QColor(0xFF009688), Qt::white);
  confirm->setFixedSize(90, 36);
  connect(confirm, &QAbstractButton::clicked, this, [this] {
    // Codes of 3 characters or fewer are not sent; one code at a time.
    if (isCodeLoading || codeController.size() <= 3) return;
    // The returned task is not used here. isCodeLoading blocks a second tap while it runs.
    onCodeSubmit(codeController);
  });
  codeConfirm_ = confirm;
  auto *spinner = new Spinner(24, box);
  spinner->setObjectName(QStringLiteral("codeSpinner"));
  // The spinner sits beside the button, and refresh shows exactly one of the two by isCodeLoading.
  codeSpinner_ = spinner;
  row->addWidget(confirm);
  row->addWidget(spinner);
  return box;
}

QWidget *CartScreen::giftSection() {
  auto *box = new QWidget;
  box->setObjectName(QStringLiteral("giftSection"));
  // Set on the whole box, so every field inside takes the shared field style.
  box->setStyleSheet(QString::fromLatin1(kFieldStyle));
  auto *col = new QVBoxLayout(box);
  col->setContentsMargins(12, 8, 12, 12);
  col->setSpacing(6);

  auto *kinds = new QHBoxLayout;
  auto *group = new QButtonGroup(box);
  // Each choice pairs the key stored in contactType with its shown label. refresh tests only for
  // "email", so any other key shows the phone field.
  const QList<QPair<QString, QString>> choices{{QStringLiteral("email"), loc::t("email")},
                                               {QStringLiteral("phone"), loc::t("phone_number")}};
  for (const auto &[kind, label] : choices) {
    auto *radio = new QRadioButton(label, box);
    radio->setObjectName(QStringLiteral("contact_") + kind);
    radio->setFont(docpage::font("sans", 14));
    radio->setChecked(contactType == kind);
    group->addButton(radio);
    connect(radio, &QRadioButton::toggled, this, [this, kind](bool on) {
      if (!on) return;
      contactType = kind;
      // Refreshing at once swaps which contact box is visible.
      refresh();
    });
    kinds->addWidget(radio);
  }
  kinds->addStretch(1);
  col->addLayout(kinds);

  // Puts caption, field and error label in one widget, so hiding the email or phone box hides all
  // three together.
  auto fieldBox = [&](QLineEdit *field, const QString &label, QLabel *error) {
    auto *w = new QWidget(box);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(caption(label, w));
    // Each field is created without a parent and adopted here.
    field->setParent(w);
    field->setFont(docpage::font("sans", 14));
    l->addWidget(field);
    error->setParent(w);
    l->addWidget(error);
    return w;
  };

  auto *email = new QLineEdit(emailController);
  email->setObjectName(QStringLiteral("emailField"));
  email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  connect(email, &QLineEdit::textChanged, this, [this](const QString &t) { emailController = t; });
  emailErrorLabel_ = errorLabel(box, "emailError");
  emailBox_ = fieldBox(email, loc::t("email"), emailErrorLabel_);
  col->addWidget(emailBox_);

  auto *phone = new QLineEdit(phoneController);
  phone->setObjectName(QStringLiteral("phoneField"));
  phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // The length limit and the validator both cap the number at 11 characters.
  phone->setMaxLength(11);
  // A Persian keyboard types its own digits; they are kept as Latin ones.
  phone->setValidator(new DigitsValidator(11, phone));
  connect(phone, &QLineEdit::textChanged, this, [this](const QString &t) { phoneController = t; });
  phoneErrorLabel_ = errorLabel(box, "phoneError");
  phoneBox_ = fieldBox(phone, loc::t("phone_number"), phoneErrorLabel_);
  col->addWidget(phoneBox_);

  auto *name = new QLineEdit(nameController);
  name->setObjectName(QStringLiteral("nameField"));
  connect(name, &QLineEdit::textChanged, this, [this](const QString &t) { nameController = t; });
  nameErrorLabel_ = errorLabel(box, "nameError");
  col->addWidget(fieldBox(name, loc::t("name"), nameErrorLabel_));

  col->addWidget(caption(loc::t("message"), box));
  auto *message = new QPlainTextEdit(messageController, box);
  message->setObjectName(QStringLiteral("messageField"));
  // Tab goes on to the gift button; a tab typed into a message helps no one.
  message->setTabChangesFocus(true);
  message->setFont(docpage::font("sans", 14));
  // Four lines plus 20 pixels for padding and border: with a 22-pixel line spacing, that is 108
  // pixels.
  message->setFixedHeight(message->fontMetrics().lineSpacing() * 4 + 20);
  // Its lines start at the interface's start side, as in the fields above.
  QTextOption option = message->document()->defaultTextOption();
  // AlignAbsolute makes AlignRight mean the right edge, whatever direction the typed text has.
  option.setAlignment(Qt::AlignAbsolute | (Localization::instance().isRtl() ? Qt::AlignRight : Qt::AlignLeft));
  message->document()->setDefaultTextOption(option);
  // The text is read on every change, because this signal carries none.
  connect(message, &QPlainTextEdit::textChanged, this, [this, message] { messageController = message->toPlainText(); });
  col->addWidget(message);
  messageErrorLabel_ = errorLabel(box, "messageError");
  col->addWidget(messageErrorLabel_);

  // Created without text; refresh sets its label and enabled state from isGift and busy().
  auto *button = new FilledButton(QString(), docpage::font("sans", 14, true), box);
  button->setObjectName(QStringLiteral("giftButton"));
  button->setFixedHeight(40);
  connect(button, &QAbstractButton::clicked, this, &CartScreen::submitGiftForm);
  giftButton_ = button;
  col->addWidget(button);
  return box;
}
