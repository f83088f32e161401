/*
 * Decides which link addresses the PDF readers may open, and asks before one is opened.
 * allowedWebAddress strips bidirectional controls and accepts only http or https addresses with a
 * host. shouldOpenUrl builds a non-dismissible overlay dialog with Cancel and Go, then suspends on
 * the private DialogAnswer awaitable until the dialog closes or is destroyed. opener() holds a
 * replaceable function that launches an address.
 */
#include "screens/book_viewers/pdf_link_prompt.h"

#include "core/overlay.h"
#include "utils/utils.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <coroutine>
#include <memory>
#include <utility>

namespace pdflinks {
namespace {
// The dialog's answer: true for "Go". Taken when the dialog closes, not
// through a queued call, and "no" when the dialog goes without closing (its
// window destroyed first): a wait on a queued call would then never end.
class DialogAnswer {
public:
  // The state is shared by the awaitable and both connected lambdas, so it lives as long as
  // whichever of them ends last.
  explicit DialogAnswer(OverlayHandle *dialog) : state_(std::make_shared<State>()) { state_->dialog = dialog; }

  // A dialog already gone or closed needs no wait, and the answer then stays false.
  [[nodiscard]] bool await_ready() const noexcept { return !state_->dialog || !state_->dialog->isOpen(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    std::shared_ptr<State> state = state_;
    state->waiting = waiting;
    // Only a bool true counts as Go; any other close result, such as an empty QVariant, answers
    // no.
    state->closed = QObject::connect(state->dialog, &OverlayHandle::closed, [state](const QVariant &result) {
      state->finish(result.typeId() == QMetaType::Bool && result.toBool());
    });
    // A dialog destroyed without emitting closed still resumes the waiter, with no.
    state->destroyed = QObject::connect(state->dialog, &QObject::destroyed, [state] { state->finish(false); });
  }
  [[nodiscard]] bool await_resume() const noexcept { return state_->answer; }

private:
  struct State {
    QPointer<OverlayHandle> dialog;
    QMetaObject::Connection closed;
    QMetaObject::Connection destroyed;
    std::coroutine_handle<> waiting;
    bool answer = false;

    // Both connections are cut first so a second signal cannot finish again, and exchange empties
    // waiting so the coroutine resumes at most once.
    void finish(bool value) {
      QObject::disconnect(closed);
      QObject::disconnect(destroyed);
      answer = value;
      if (auto w = std::exchange(waiting, {})) w.resume();
    }
  };
  std::shared_ptr<State> state_;
};
}  // namespace

std::optional<QUrl> allowedWebAddress(const QString &address) {
  const QUrl url(withoutBidiControls(address).trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty())
    return std::nullopt;
  return url;
}

QString withoutBidiControls(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Removed: U+200E and U+200F, U+061C, the embeddings and overrides U+202A to U+202E, and the
    // isolates U+2066 to U+2069.
    const bool control = u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
                         (u >= 0x2066 && u <= 0x2069);
    if (!control) out.append(c);
  }
  return out;
}

Opener &opener() {
  // A function-local static built on first use; assigning through the returned reference changes
  // it for every later call.
  static Opener open = [](const QUrl &url) { return Utils::launchURL(url.toString()); };
  return open;
}

QCoro::Task<bool> shouldOpenUrl(QWidget *context, QString url, OverlayHandle **handle) {
  Overlay *overlay = Overlay::of(context);
  // A context with no overlay gets no dialog and answers no.
  if (!overlay) co_return false;
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("navigateToUrlDialog"));
  panel->setMinimumWidth(360);
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(24, 20, 24, 12);
  auto *title = new QLabel(QStringLiteral("Navigate to URL?"), panel);
  QFont tf = title->font();
  tf.setPixelSize(20);
  title->setFont(tf);
  column->addWidget(title);
  auto *body = new QLabel(panel);
  body->setObjectName(QStringLiteral("navigateToUrlText"));
  body->setTextFormat(Qt::RichText);
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The whole address, each character as it is; it is never a link here.
  const QString shown = withoutBidiControls(url);
  // The address is HTML-escaped, so markup inside it shows as text in the rich-text label, and
  // dir="ltr" keeps its characters in order.
  body->setText(QStringLiteral("Do you want to navigate to the following location?<br>"
                               "<span dir=\"ltr\" style=\"color:#2196F3\">") +
                shown.toHtmlEscaped() + QStringLiteral("</span>"));
  column->addWidget(body);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), panel);
  cancel->setObjectName(QStringLiteral("navigateCancel"));
  auto *go = new QPushButton(QStringLiteral("Go"), panel);
  go->setObjectName(QStringLiteral("navigateGo"));
  for (QPushButton *b : {cancel, go}) {
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #009883; border: none; padding: 8px 12px; }"));
    buttons->addWidget(b);
  }
  column->addLayout(buttons);

  DialogOptions options;
  // Not dismissible, so a tap outside leaves it open.
  options.dismissible = false;
  QPointer<OverlayHandle> dialog = overlay->showDialog(panel, options);
  // The handle is given out before the wait, so its owner can close the dialog, which then answers
  // no.
  if (handle) *handle = dialog;
  // Both connections have the dialog as context and end with it; the QPointer check covers a click
  // after it has gone.
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] {
    if (dialog) dialog->close(false);
  });
  QObject::connect(go, &QPushButton::clicked, dialog, [dialog] {
    if (dialog) dialog->close(true);
  });
  // showDialog may give no dialog; then the answer is no without waiting.
  if (!dialog) co_return false;
  DialogAnswer answer(dialog.data());
  const bool accepted = co_await answer;
  co_return accepted;
}

}  // namespace pdflinks
