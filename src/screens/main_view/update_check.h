#pragma once
// The client-version check: the latest version the service publishes, the
// comparison with the running version and the dialog that offers the
// download, shown at most once per preference store.
#include "core/overlay.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class UpdateCheck {
public:
  // The usable part of GET "/v1/settings/app/version/2".
  struct Latest {
    QString version;
    QString appLink;
    bool forceUpdate = false;  // only the number 1 makes it mandatory
  };

  // The version request. nullopt when the reply is not usable; *error then
  // says why (a failure, not an unusable body, is worth a console line).
  static QCoro::Task<std::optional<Latest>> fetchLatest(QString *error = nullptr);

  // True when installed is older than latest, false when it is not, nullopt
  // when the comparison cannot decide (a part that is not a decimal integer,
  // or a latest version that runs out of parts while equal so far). Only as
  // many positions as the installed version has are compared.
  static std::optional<bool> isVersionLessThan(const QString &installed, const QString &latest);

  // The running version in dotted form.
  static QString installedVersion();

  // Shows the dialog when installed < latest and it was never shown before;
  // marks "isUpdateDialogShown" in the same step. Returns the dialog, or
  // null when none was shown.
  static OverlayHandle *checkForUpdate(QWidget *context, const QString &appLink, bool forceUpdate,
                                       const QString &version);

  static OverlayHandle *showUpdateDialog(QWidget *context, const QString &appLink, bool forceUpdate);
  // Opens the download page in the system browser, only over https; the
  // client never downloads or runs anything itself.
  static bool openDownloadPage(const QString &appLink);

  static constexpr const char *shownKey = "isUpdateDialogShown";
  static constexpr const char *path = "/v1/settings/app/version/2";
};

// The floating bar of the update prompt: its text on the start side and,
// when asked, "yes" and "no" on the end side. A horizontal swipe takes it away.
class UpdatePromptBar final : public QWidget {
  Q_OBJECT
public:
  static constexpr int durationMs = 5000;
  UpdatePromptBar(const QString &text, bool withButtons, QWidget *parent = nullptr);
  // Floating, radius 25, 5 seconds.
  static NoticeOptions noticeOptions();

Q_SIGNALS:
  void accepted();
  void dismissed();

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  int pressX_ = -1;
};
