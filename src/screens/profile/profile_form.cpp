// The profile form: four fields, the city, degree and job choices and the
// submit button. The values live in the screen; the form shows and edits
// them, so a new layout or a reload shows what the user typed.
#include "core/json.h"
#include "core/localization.h"
#include "screens/main_view/shell_widgets.h"
#include "screens/profile/profile_screen.h"
#include "screens/profile/profile_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace profile;

namespace {

// Builds a bold caption aligned right in RTL and left otherwise. AlignAbsolute keeps left and
// right literal, so the widget's layout direction does not flip them a second time.
QLabel *fieldLabel(const QString &content, bool rtl) {
  QFont f = shell::font("yekan", 14);
  f.setWeight(QFont::DemiBold);
  auto *l = text(content, f);
  l->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return l;
}

// Never keeps its own copy of the values: it reads screen_->form when built and on each
// formValuesChanged, and writes user edits straight back into screen_->form.
class ProfileFormView final : public QWidget {
public:
  ProfileFormView(ProfileScreen *screen, const QJsonArray &cities, const QJsonArray &degrees, const QJsonArray &jobs,
                  bool stacked)
      : screen_(screen) {
    setObjectName(QStringLiteral("profileForm"));
    const bool rtl = screen->isRTL;
    // Stacked puts the fields above the choices in one column; otherwise they sit side by side
    // with a thin vertical rule between.
    QBoxLayout *row = stacked ? static_cast<QBoxLayout *>(new QVBoxLayout(this))
                              : static_cast<QBoxLayout *>(new QHBoxLayout(this));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *fields = new QWidget;
    auto *fl = new QVBoxLayout(fields);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(6);
    // The phone is passed as not editable, so it only shows form.phone.
    phone_ = inputItem(fl, "phoneField", loc::t("phone_number"), QStringLiteral("phone_icon.svg"),
                       QStringLiteral("Example12345"), true, false);
    phone_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), phone_));
    name_ = inputItem(fl, "nameField", loc::t("name_and_family_name"), QStringLiteral("user_outline_icon.svg"),
                      QStringLiteral("Example12345"), false, true);
    code_ = inputItem(fl, "nationalCodeField", loc::t("national_code"), QStringLiteral("file_rename_icon.svg"),
                      QStringLiteral("123456789"), false, true);
    // Shown, not edited: the save does not carry the e-mail.
    email_ = inputItem(fl, "emailField", loc::t("email"), QStringLiteral("email_icon.svg"),
                       QStringLiteral("name@example.com"), false, false);
    fl->addStretch();
    row->addWidget(fields, 1);

    if (!stacked) {
      auto *rule = new QFrame;
      rule->setFrameShape(QFrame::VLine);
      rule->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
      row->addWidget(rule);
    }

    auto *choices = new QWidget;
    auto *cl = new QVBoxLayout(choices);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(6);
    // A list with no usable id gives a null box and no caption. select() accepts null, so the
    // field is simply left out.
    city_ = choice(cl, "cityBox", loc::t("city"), cities, rtl, &ProfileFormValues::cityId);
    degree_ = choice(cl, "degreeBox", loc::t("degree"), degrees, rtl, &ProfileFormValues::degreeId);
    job_ = choice(cl, "jobBox", loc::t("job"), jobs, rtl, &ProfileFormValues::jobId);
    cl->addSpacing(50);
    cl->addWidget(submitButton());
    cl->addStretch();
    row->addWidget(choices, 1);

    // Reloading on each change shows values the screen refills, such as service data replacing the
    // offline record, or the saved reply.
    connect(screen, &ProfileScreen::formValuesChanged, this, [this] { load(); });
    connect(screen, &ProfileScreen::submittingChanged, this, [this](bool s) { showSubmitting(s); });
    load();
    // Taking the current flag lets a form built during a save show the spinner at once.
    showSubmitting(screen->isSubmitting);
  }

private:
  // Only editable fields write back. textEdited fires for typing but not for setText, so load()
  // filling the edit does not loop back into the form.
  QLineEdit *inputItem(QVBoxLayout *into, const char *name, const QString &label, const QString &iconFile,
                       const QString &hint, bool digitsOnly, bool editable) {
    into->addWidget(fieldLabel(label, screen_->isRTL));
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedHeight(45);
    edit->setPlaceholderText(hint);
    edit->setReadOnly(!editable);
    edit->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    edit->setFont(shell::font("sans", 16, true));
    // Digit fields are capped at 12 characters.
    if (digitsOnly) edit->setMaxLength(12);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: #009883; border: none;"
                                       " border-bottom: 1.5px solid #009883; padding-left: 4px; }"));
    auto *box = new QLabel;
    box->setFixedSize(50, 45);
    box->setAlignment(Qt::AlignCenter);
    // The icon is rendered at the device pixel ratio so it stays sharp on dense screens.
    box->setPixmap(shell::picture(QStringLiteral(":/assets/icons/") + iconFile, QSize(24, 24), devicePixelRatioF()));
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(box);
    line->addWidget(edit, 1);
    into->addLayout(line);
    if (editable) {
      // The edit is matched by pointer when the signal fires; by then name_ and code_ are set,
      // though they are still null while inputItem runs.
      connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &t) {
        if (edit == name_) screen_->form.name = t;
        if (edit == code_) screen_->form.nationalCode = t;
      });
    }
    return edit;
  }

  // Entries whose id idOf rejects, such as 2.5 or "x", are skipped. field points at the optional
  // id in ProfileFormValues that this box writes.
  QComboBox *choice(QVBoxLayout *into, const char *name, const QString &label, const QJsonArray &items, bool rtl,
                    std::optional<int> ProfileFormValues::*field) {
    QList<QPair<int, QString>> entries;
    for (const QJsonValue &v : items) {
      const QJsonObject item = v.toObject();
      const std::optional<int> id = ProfileScreen::idOf(item.value(QStringLiteral("id")));
      if (id) entries.append({*id, json::text(item, QStringLiteral("title"))});
    }
    if (entries.isEmpty()) return nullptr;
    into->addWidget(fieldLabel(label, rtl));
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(shell::font("sans", 15));
    box->setFixedHeight(45);
    for (const auto &[id, title] : entries) box->addItem(title, id);
    into->addWidget(box);
    // activated fires only for a user's pick, not for setCurrentIndex in select(). Picking the
    // second of the ids 7 and 9 sets the field to 9.
    connect(box, &QComboBox::activated, this, [this, box, field](int index) {
      if (index < 0) return;
      screen_->form.*field = box->itemData(index).toInt();
    });
    return box;
  }

  QWidget *submitButton() {
    auto *holder = new QWidget;
    auto *hl = new QHBoxLayout(holder);
    hl->setContentsMargins(12, 0, 12, 0);
    submit_ = new QPushButton;
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setFixedHeight(50);
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setFont(shell::font("yekan", 22));
    submit_->setStyleSheet(QStringLiteral("QPushButton { background: #009883; color: white; border: none;"
                                          " border-radius: 12px; }"));
    // StackAll shows the spinner layer over the button's own face. Mouse transparency lets clicks
    // pass to the button beneath.
    auto *stack = new QStackedLayout(submit_);
    stack->setStackingMode(QStackedLayout::StackAll);
    spinner_ = new ShellSpinner(26, Qt::white);
    auto *spinHolder = new QWidget;
    auto *sl = new QHBoxLayout(spinHolder);
    sl->addWidget(spinner_, 0, Qt::AlignCenter);
    stack->addWidget(spinHolder);
    spinHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    hl->addWidget(submit_);
    // If the screen is gone when the button is clicked, nothing is sent. The button is passed so
    // messages anchor to it.
    QPointer<ProfileScreen> screen(screen_);
    connect(submit_, &QPushButton::clicked, this, [screen, this] {
      if (screen) screen->updateProfile(submit_);
    });
    return holder;
  }

  void showSubmitting(bool submitting) {
    // Disabling the button while the spinner shows stops a second send from this view.
    submit_->setEnabled(!submitting);
    submit_->setText(submitting ? QString() : loc::t("submit_data"));
    spinner_->parentWidget()->setVisible(submitting);
  }

  // setText clears the undo history and moves the cursor to the end, so it is skipped when the
  // text already matches what the user is typing.
  static void setIfDifferent(QLineEdit *edit, const QString &value) {
    if (edit->text() != value) edit->setText(value);
  }

  static void select(QComboBox *box, const std::optional<int> &id) {
    if (!box) return;
    // findData gives -1 for an id not in the list, so an unknown or absent id shows no selection
    // rather than the first item.
    box->setCurrentIndex(id ? box->findData(*id) : -1);
  }

  void load() {
    const ProfileFormValues &v = screen_->form;
    setIfDifferent(phone_, v.phone);
    setIfDifferent(name_, v.name);
    setIfDifferent(code_, v.nationalCode);
    setIfDifferent(email_, v.email);
    select(city_, v.cityId);
    select(degree_, v.degreeId);
    select(job_, v.jobId);
  }

  ProfileScreen *screen_;
  QLineEdit *phone_ = nullptr;
  QLineEdit *name_ = nullptr;
  QLineEdit *code_ = nullptr;
  QLineEdit *email_ = nullptr;
  QComboBox *city_ = nullptr;
  QComboBox *degree_ = nullptr;
  QComboBox *job_ = nullptr;
  QPushButton *submit_ = nullptr;
  ShellSpinner *spinner_ = nullptr;
};

}  // namespace

QWidget *ProfileScreen::profileForm(const QJsonArray &cities, const QJsonArray &degrees, const QJsonArray &jobs,
                                    bool stacked) {
  // Each call builds a new view; the typed values survive because they live in the screen.
  return new ProfileFormView(this, cities, degrees, jobs, stacked);
}
