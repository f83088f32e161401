/*
 * Fetches the latest published client version, compares it with the running one, offers the
 * download in a dialog and builds the floating bar of the update prompt. fetchLatest turns the
 * service reply into a Latest, whose fields a caller passes to checkForUpdate. checkForUpdate
 * consults the "shown" preference and isVersionLessThan before calling showUpdateDialog. The
 * dialog's update button goes through openDownloadPage, which hands only https addresses to the
 * system browser. The prompt bar stands apart: it only reports accepted or dismissed through its
 * signals and leaves the reaction to its owner.
 */
#include "screens/main_view/update_check.h"

#include "core/api_client.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "core/url_policy.h"
#include "utils/shared_preferences_manager.h"
#include "screens/main_view/shell_widgets.h"
#include "services/message_service.h"
#include "utils/utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr unsigned int kBrand = 0xFF009883;

// A flat, brand-coloured text button for the dialog's actions, lightly tinted on hover; the caller
// sets its object name.
QPushButton *textButton(const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(shell::font("sans", 14, true));
  b->setStyleSheet(QStringLiteral("QPushButton { color: #009883; border: none; padding: 8px 12px; }"
                                  "QPushButton:hover { background: rgba(0, 152, 131, 0.08); border-radius: 4px; }"));
  return b;
}
}  // namespace

// Every failure path goes through fail, which fills *error when one is given and yields nullopt.
// Only a reply whose data object holds both app_link and version as strings produces a Latest.
QCoro::Task<std::optional<UpdateCheck::Latest>> UpdateCheck::fetchLatest(QString *error) {
  ApiClient client;  // 200 to 299 count as answers; no token
  const ApiResponse r = co_await client.send(ApiRequest::get(QString::fromLatin1(path)));
  auto fail = [&](const QString &why) -> std::optional<Latest> {
    if (error) *error = why;
    return std::nullopt;
  };
  // A failed request with no error text of its own still gets a reason.
  if (!r.ok()) co_return fail(r.error.isEmpty() ? QStringLiteral("no usable reply") : r.error);
  // Of the statuses the client accepts, only 200 and 201 are read further; a 204, for example,
  // ends here as "status 204".
  if (r.status != 200 && r.status != 201) co_return fail(QStringLiteral("status %1").arg(r.status));
  const QJsonValue data = r.data();
  if (!data.isObject()) co_return fail(QStringLiteral("reply without data"));
  const QJsonObject o = data.toObject();
  const QJsonValue link = o.value(QStringLiteral("app_link"));
  const QJsonValue version = o.value(QStringLiteral("version"));
  // Nothing is converted, so a version sent as the number 2 rather than the text "2" is refused.
  if (!link.isString() || !version.isString()) co_return fail(QStringLiteral("reply without app_link or version"));
  const QJsonValue force = o.value(QStringLiteral("force_update"));
  // Only the number 1 makes the update mandatory; the text "1" does not.
  const bool mandatory = force.isDouble() && force.toDouble() == 1.0;
  co_return Latest{version.toString(), link.toString(), mandatory};
}

// Compares from the left and stops at the first difference, so numbers count, not text. "1.4.2"
// against "1.10" compares 1 with 1, then 4 with 10, and gives true. "1.2" against "1.2.5" runs out
// of installed parts with all equal and gives false. "1.2.3" against "1.2" gives nullopt at the
// third position.
std::optional<bool> UpdateCheck::isVersionLessThan(const QString &installed, const QString &latest) {
  // A part is bare decimal digits; a sign, a blank or a letter is not.
  auto part = [](const QString &s) -> std::optional<qlonglong> {
    if (s.isEmpty()) return std::nullopt;
    for (QChar c : s)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    // Bare digits can still overflow a qlonglong; toLongLong then reports failure and the part
    // stays undecided.
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok, 10);
    return ok ? std::optional<qlonglong>(v) : std::nullopt;
  };
  const QStringList mine = installed.split(QLatin1Char('.'));
  const QStringList theirs = latest.split(QLatin1Char('.'));
  for (qsizetype i = 0; i < mine.size(); ++i) {
    if (i >= theirs.size()) return std::nullopt;
    const auto a = part(mine[i]);
    const auto b = part(theirs[i]);
    if (!a || !b) return std::nullopt;
    if (*a < *b) return true;
    if (*a > *b) return false;
  }
  // Equal over every installed position, so the installed version is not older.
  return false;
}

// Uses the version set on the application when there is one, otherwise the one compiled in through
// the build macro.
QString UpdateCheck::installedVersion() {
  const QString v = QCoreApplication::applicationVersion();
  return v.isEmpty() ? QStringLiteral(LORVENDA_VERSION) : v;
}

// Returns null when the dialog was already shown, when the installed version is not older, when
// the comparison is undecided, or when the context has no overlay.
OverlayHandle *UpdateCheck::checkForUpdate(QWidget *context, const QString &appLink, bool forceUpdate,
                                           const QString &version) {
  auto &prefs = SharedPreferencesManager::instance();
  // A stored true ends the check; a missing value counts as not shown.
  if (prefs.getBool(QString::fromLatin1(shownKey)).value_or(false)) return nullptr;
  // Read and mark in one step on the loop: two checks in flight show one dialog.
  if (isVersionLessThan(installedVersion(), version) != std::optional<bool>(true)) return nullptr;
  // This is reached only when the installed version is known to be older. An undecided comparison
  // leaves the flag unset, so a later check can still show the dialog.
  prefs.setBool(QString::fromLatin1(shownKey), true);
  // The flag is already set here, so a context without an overlay still marks the dialog as shown.
  return showUpdateDialog(context, appLink, forceUpdate);
}

// The address is trimmed and parsed strictly; anything UrlPolicy::isHttps rejects is logged and
// never reaches the browser.
bool UpdateCheck::openDownloadPage(const QString &appLink) {
  const QUrl url(appLink.trimmed(), QUrl::StrictMode);
  if (!UrlPolicy::isHttps(url)) {
    qWarning() << "Update: the download address is not https; not opened";
    return false;
  }
  QString why;
  // The reason for a failed launch is only logged; the false return lets the dialog tell the user.
  if (!Utils::launchURL(url.toString(), &why)) {
    qWarning() << "Update:" << why;
    return false;
  }
  return true;
}

OverlayHandle *UpdateCheck::showUpdateDialog(QWidget *context, const QString &appLink, bool forceUpdate) {
  // Nothing is built when the context has no overlay.
  Overlay *overlay = Overlay::of(context);
  if (!overlay) return nullptr;
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("updateDialog"));
  panel->setMinimumWidth(360);
  panel->setMaximumWidth(520);
  auto *col = new QVBoxLayout(panel);
  col->setContentsMargins(24, 20, 16, 8);
  col->setSpacing(16);

  auto *title = new QLabel(loc::t("update_is_available"), panel);
  title->setObjectName(QStringLiteral("updateTitle"));
  title->setFont(shell::font("sans", 20, true));
  title->setWordWrap(true);
  col->addWidget(title);

  // A mandatory update gets its own message and, further down, no "later" button.
  auto *content = new QLabel(forceUpdate ? loc::t("new_version_force_update_msg") : loc::t("new_version_update_msg"),
                             panel);
  content->setObjectName(QStringLiteral("updateMessage"));
  content->setFont(shell::font("sans", 15));
  content->setWordWrap(true);
  col->addWidget(content);

  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  // The stretch at index 0 pushes the buttons to the end side. An exit button added later goes in
  // at index 1, right after it.
  buttons->addStretch(1);
  QPushButton *later = nullptr;
  if (!forceUpdate) {
    later = textButton(loc::t("later"), panel);
    later->setObjectName(QStringLiteral("updateLater"));
    buttons->addWidget(later);
  }
  auto *update = textButton(loc::t("update"), panel);
  update->setObjectName(QStringLiteral("updateOpen"));
  buttons->addWidget(update);
  col->addLayout(buttons);

  DialogOptions o;
  // A mandatory dialog is not dismissible through the overlay, and it has no "later" button.
  o.dismissible = !forceUpdate;
  o.radius = 12;
  OverlayHandle *handle = overlay->showDialog(panel, o);
  if (later) {
    // The handle may be deleted before the click; the QPointer turns a late click into nothing.
    QPointer<OverlayHandle> h(handle);
    // The panel is the connection's context, so the lambda goes away with the panel.
    QObject::connect(later, &QPushButton::clicked, panel, [h] {
      if (h) h->close();
    });
  }
  // The dialog stays open. An address that will not open is said so, and a
  // mandatory update that cannot be fetched from here may still be left by
  // ending the application.
  QObject::connect(update, &QPushButton::clicked, panel, [appLink, forceUpdate, panel, buttons] {
    // A successful open leaves the dialog as it is.
    if (openDownloadPage(appLink)) return;
    MessageService::errorMsg(panel, loc::t("update_link_not_opened"));
    // An optional update gets only the error message. A mandatory one also gets the exit button,
    // and only once, because a second failure finds the existing "updateExit".
    if (!forceUpdate || panel->findChild<QPushButton *>(QStringLiteral("updateExit"))) return;
    QPushButton *exit = textButton(loc::t("exit"), panel);
    exit->setObjectName(QStringLiteral("updateExit"));
    // With a mandatory update there is no "later" button, so index 1 puts exit just before
    // "update".
    buttons->insertWidget(1, exit);
    // The panel is already on screen, so a child added now needs an explicit show.
    exit->show();
    QObject::connect(exit, &QPushButton::clicked, panel, [] {
      // With no router, the click does nothing.
      if (Router *router = Router::instance()) router->push(QStringLiteral("/exit"));
    });
  });
  return handle;
}

// The label takes all spare width; without buttons, the bar is the label alone.
UpdatePromptBar::UpdatePromptBar(const QString &text, bool withButtons, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("updatePrompt"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(8);
  auto *label = new QLabel(text, this);
  label->setObjectName(QStringLiteral("updatePromptText"));
  label->setFont(shell::font("yekan", 16));
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  row->addWidget(label, 1);
  if (!withButtons) return;
  // The icons are drawn for the bar's device pixel ratio at 18 pixels, the same size setIconSize
  // gives them.
  const qreal dpr = devicePixelRatioF();
  auto button = [this](const char *object, const QString &caption, const QPixmap &icon, const char *color) {
    auto *b = new QPushButton(QIcon(icon), caption, this);
    b->setObjectName(QString::fromLatin1(object));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(18, 18));
    b->setFont(shell::font("yekan", 16));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 4px 8px; }")
                         .arg(QString::fromLatin1(color)));
    return b;
  };
  auto *yes = button("updatePromptYes", loc::t("yes"), shell::checkMark(QColor(0xFF4CAF50), 18, dpr), "white");
  auto *no = button("updatePromptNo", loc::t("no"), shell::closeMark(QColor(0xFFF44336), 18, dpr), "#F44336");
  row->addWidget(yes);
  row->addWidget(no);
  // The buttons only forward to the bar's signals; the bar never closes itself.
  connect(yes, &QPushButton::clicked, this, &UpdatePromptBar::accepted);
  connect(no, &QPushButton::clicked, this, &UpdatePromptBar::dismissed);
}

// These are the notice settings the bar is shown with; the notice lasts durationMs.
NoticeOptions UpdatePromptBar::noticeOptions() {
  NoticeOptions o;
  o.floating = true;
  o.radius = 25;
  o.durationMs = durationMs;
  o.fontFamily = fonts::interfaceFamily(QStringLiteral("yekan"));
  o.fontPixelSize = 16;
  return o;
}

void UpdatePromptBar::mousePressEvent(QMouseEvent *event) {
  QWidget::mousePressEvent(event);
  // Only the horizontal position is kept, in global coordinates like the release below.
  pressX_ = int(event->globalPosition().x());
}

void UpdatePromptBar::mouseReleaseEvent(QMouseEvent *event) {
  QWidget::mouseReleaseEvent(event);
  // -1 means no press was recorded on this bar.
  if (pressX_ < 0) return;
  const int dx = int(event->globalPosition().x()) - pressX_;
  pressX_ = -1;
  // A swipe in either direction dismisses only when it covers more than a quarter of the width. On
  // a 400-pixel bar, a 101-pixel drag dismisses it and a 100-pixel one does not. pressX_ is reset
  // first, so one press dismisses at most once.
  if (qAbs(dx) > width() / 4) Q_EMIT dismissed();
}
