/*
 * Wraps a book tile or button so that a tap opens the book's archive from the data folder, or
 * first downloads it with the stored token. The tap is a coroutine: it reads the token and checks
 * the ids and token, then either opens the stored file, waits for a download of the same path
 * started elsewhere, or registers the path in a shared table and streams the archive before
 * opening it.
 */
#include "widgets/file_downloader.h"

#include "core/api_client.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/settings.h"
#include "core/zip_archive.h"
#include "services/auth_session.h"
#include "services/book_archive.h"
#include "services/message_service.h"
#include "services/pref_service.h"
#include "utils/utils.h"
#include "utils/viewer_arguments.h"
#include "widgets/progress_circle.h"

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {
constexpr QRgb kBrand = 0xFF009883;
constexpr int kCircle = 25;
constexpr int kCircleInset = 20;
constexpr int kResultNoticeMs = 1000;
constexpr int kDownloadNoticeMs = 86400 * 1000;

QString text(const QVariantMap &map, const char *key) { return Utils::mapText(map, key); }

// A value we put in a header line must not be able to add lines.
bool headerSafe(const QString &value) {
  // Only printable ASCII without spaces passes, so a token holding a line feed or other control
  // character never reaches the Authorization header; an empty value is refused as well.
  for (const QChar c : value)
    if (c.unicode() <= 0x20 || c.unicode() > 0x7E) return false;
  return !value.isEmpty();
}

NoticeOptions noticeOptions(int durationMs) {
  NoticeOptions o;
  o.fontFamily = fonts::family(QStringLiteral("sans"));
  o.durationMs = durationMs;
  return o;
}

// The row is created without a parent and is handed to the overlay as the notice's content.
QWidget *downloadingNotice() {
  auto *row = new QWidget;
  row->setObjectName(QStringLiteral("downloadingNotice"));
  // Drawn on the notice bar's own colour, whatever the window's style says.
  row->setStyleSheet(QStringLiteral("QWidget#downloadingNotice, QWidget#downloadingNotice * { background: transparent; }"
                                    " QLabel { color: white; }"));
  auto *box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(new ProgressCircle(Qt::white, 20, row));
  box->addSpacing(20);
  auto *label = new QLabel(loc::t("downloading"), row);
  label->setFont(fonts::font(QStringLiteral("sans")));
  box->addWidget(label, 1);
  return row;
}

// The archives downloading now, by path: the same book shown in two places
// (the study strip and the grid) must not write one file twice at once.
// Interface thread only.
QHash<QString, QFuture<void>> &runningDownloads() {
  static QHash<QString, QFuture<void>> running;
  return running;
}

// Holds an archive's place in runningDownloads while its download runs.
class DownloadSlot {
public:
  // Starting the promise and publishing its future lets a later tap on the same path wait for this
  // download.
  explicit DownloadSlot(QString path) : path_(std::move(path)) {
    promise_.start();
    runningDownloads().insert(path_, promise_.future());
  }
  ~DownloadSlot() {
    // The entry is removed first; finishing the promise then wakes every tap that is awaiting its
    // future.
    runningDownloads().remove(path_);
    promise_.finish();
  }
  DownloadSlot(const DownloadSlot &) = delete;
  DownloadSlot &operator=(const DownloadSlot &) = delete;

private:
  QString path_;
  QPromise<void> promise_;
};

// Streams the archive into "<path>.part"; when it is whole and opens as a
// zip it takes the archive's name, unless the account of `session` signed
// out meanwhile. The error text, or empty on success.
QCoro::Task<QString> download(QUrl url, QString token, QString path, quint64 session) {
  // Writing to a separate part file keeps a half-finished transfer from ever sitting under the
  // archive's name, where a later tap would open it.
  const QString part = path + QStringLiteral(".part");
  QFile file(part);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) co_return file.errorString();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
  // The token goes to the service's own origin only.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // The reply is released with deleteLater when the coroutine ends, whichever co_return it takes.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(ApiClient::networkManager().get(request),
                                                                  [](QNetworkReply *r) { r->deleteLater(); });
  QNetworkReply *raw = reply.get();
  bool writeFailed = false, timedOut = false;
  QTimer idle;
  idle.setSingleShot(true);
  // Every chunk restarts the timer, so it fires only after 30 seconds with no data, not after 30
  // seconds in total; on firing it marks the timeout and aborts the reply.
  idle.setInterval(DynamicFileDownloader::inactivityTimeoutMs);
  QObject::connect(&idle, &QTimer::timeout, raw, [&timedOut, raw] {
    timedOut = true;
    raw->abort();
  });
  QObject::connect(raw, &QNetworkReply::readyRead, raw, [&] {
    idle.start();
    // Only a successful reply is the archive.
    if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
    // Chunks are written as they arrive, so the whole archive is never held in memory; a short
    // write aborts the transfer.
    const QByteArray chunk = raw->readAll();
    if (file.write(chunk) != chunk.size()) {
      writeFailed = true;
      raw->abort();
    }
  });
  idle.start();
  co_await raw;
  idle.stop();

  // Closes and deletes the part file and passes the reason through, so each failing check below is
  // a single co_return.
  auto fail = [&file](const QString &why) {
    file.close();
    file.remove();
    return why;
  };
  const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The checks run in this order: a failed write, then a stall, then a status other than 200 (0
  // means no HTTP status arrived and is left to the network error check), then any network error.
  if (writeFailed) co_return fail(file.errorString());
  // A connection that failed tells the reader what to do about it; the
  // log keeps the details.
  if (timedOut) {
    qWarning().noquote() << "Download of" << QFileInfo(path).fileName() << "stalled";
    co_return fail(loc::t("network_error_try_again"));
  }
  if (status != 200 && status != 0) co_return fail(QStringLiteral("HTTP %1").arg(status));
  if (raw->error() != QNetworkReply::NoError) {
    qWarning().noquote() << "Download of" << QFileInfo(path).fileName() << "failed: network error"
                         << static_cast<int>(raw->error());
    co_return fail(loc::t("network_error_try_again"));
  }
  // Data left unread after the last readyRead is written here, and flush hands it to the system
  // before the file is closed.
  const QByteArray rest = raw->readAll();
  if (file.write(rest) != rest.size() || !file.flush()) co_return fail(file.errorString());
  file.close();

  // Sign-out leaves no new book of the account behind.
  if (!AuthSession::isCurrent(session)) co_return fail(QStringLiteral("the account signed out"));
  QString why;
  // The part file must open as a zip within the book archive limits before it replaces anything;
  // one that does not is reported as a damaged book.
  if (!ZipArchive::open(part, bookarchive::archiveLimits(), &why)) {
    qWarning().noquote() << "Download of" << QFileInfo(path).fileName() << "is not a book archive:" << why;
    co_return fail(loc::t("book_file_damaged"));
  }
  // The older file is removed first because QFile::rename does not overwrite an existing file.
  QFile::remove(path);
  if (!QFile::rename(part, path)) co_return fail(QStringLiteral("cannot store the archive"));
  co_return QString();
}
}  // namespace

DynamicFileDownloader::DynamicFileDownloader(QString documentId, QString bookKey, int fileType, QWidget *child,
                                             QVariantMap data, bool isSample, QWidget *parent)
    : QWidget(parent),
      documentId_(std::move(documentId)),
      bookKey_(std::move(bookKey)),
      fileType_(fileType),
      child_(child),
      data_(std::move(data)),
      isSample_(isSample),
      localData_(data_) {
  setObjectName(QStringLiteral("fileDownloader"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  if (child_) {
    box->addWidget(child_);
    if (auto *button = qobject_cast<QAbstractButton *>(child_.data())) {
      // A button's own click (mouse or keyboard) is the tap.
      connect(button, &QAbstractButton::clicked, this, [this] { downloadOrOpenFile(); });
    } else {
      // Any other child is watched through eventFilter, which turns a left-button release inside
      // it into a tap.
      child_->installEventFilter(this);
    }
  }
  circle_ = new ProgressCircle(QColor::fromRgba(kBrand), kCircle, this);
  circle_->setObjectName(QStringLiteral("downloadProgress"));
  circle_->hide();
  setFileTrueName_();
}

DynamicFileDownloader *DynamicFileDownloader::forDocument(const QVariantMap &data, bool isSample, QWidget *child,
                                                          bool stripLeadingZeros, QWidget *parent) {
  // With stripping, id "00123" becomes "123"; only two characters go, so "000123" becomes "0123".
  // A web_id of "4567-abc" gives the book key "4567".
  const QVariantMap document = ViewerArguments::documentOf(data);
  QString id = text(document, "id");
  if (stripLeadingZeros && id.startsWith(QLatin1String("00"))) id = id.mid(2);
  const QString key = text(document, "web_id").section(QLatin1Char('-'), 0, 0).trimmed();
  const int fileType = static_cast<int>(document.value(QStringLiteral("file_type")).toLongLong());
  return new DynamicFileDownloader(id, key, fileType, child, data, isSample, parent);
}

QString DynamicFileDownloader::url() const {
  return ApiClient().baseUrl() + QStringLiteral("/v2/documents/") + ApiClient::segment(documentId_) +
         (isSample_ ? QStringLiteral("/download/sample/zip") : QStringLiteral("/download"));
}

void DynamicFileDownloader::setFileTrueName_() {
  trueName_ = fileName();
  // A sample never shares the bought book's file, whatever its id looks like.
  if (isSample_ && !trueName_.endsWith(QLatin1String(".zip000000"))) trueName_ += QStringLiteral("000000");
}

QString DynamicFileDownloader::getSavePath_() const {
  // A document id that is not all digits gives an empty path; downloadOrOpenFile then reports it
  // instead of building a file name from it.
  if (!bookarchive::isDigits(documentId_)) return {};
  return QDir(settings::dataDir()).filePath(trueName_);
}

bool DynamicFileDownloader::eventFilter(QObject *watched, QEvent *event) {
  if (watched == child_ && event->type() == QEvent::MouseButtonRelease) {
    auto *e = static_cast<QMouseEvent *>(event);
    // A press that is dragged off the child and released outside it does not count as a tap.
    if (e->button() == Qt::LeftButton && child_->rect().contains(e->position().toPoint())) downloadOrOpenFile();
  }
  return QWidget::eventFilter(watched, event);
}

void DynamicFileDownloader::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeCircle();
}

void DynamicFileDownloader::placeCircle() {
  // The circle sits 20 pixels from the left and bottom edges: in a downloader 200 pixels tall its
  // top is at 200 - 20 - 25 = 155. raise keeps it above the child.
  circle_->move(kCircleInset, height() - kCircleInset - kCircle);
  circle_->raise();
}

void DynamicFileDownloader::setDownloading(bool on) {
  isDownloading_ = on;
  circle_->setVisible(on);
  if (on) placeCircle();
  Q_EMIT downloadingChanged(on);
}

void DynamicFileDownloader::openFile_(const QString &path) {
  const qint64 key = bookKey_.toLongLong();
  if (isSample_) Utils::unzipFileSample(this, path, fileType_, key, data_);
  else Utils::unzipFile(this, path, fileType_, key, data_);
}

QCoro::Task<void> DynamicFileDownloader::downloadOrOpenFile() {
  // The flag is set before the first await, so even two taps in one event pass start only one
  // download.
  if (isDownloading_) co_return;
  // The widget may be deleted while the coroutine waits, so after each await this pointer is
  // checked before members are touched.
  QPointer<DynamicFileDownloader> self(this);
  setDownloading(true);
  setFileTrueName_();
  const QString path = getSavePath_();
  QPointer<Overlay> overlay = Overlay::of(this);

  PrefService prefs;
  QCoro::Task<std::optional<QString>> reading = prefs.getToken();
  const std::optional<QString> token = co_await reading;
  if (!self) co_return;
  // Clears the flag and hides the circle, then signals tapHandled; each path that still has its
  // widget ends here.
  auto done = [this] {
    setDownloading(false);
    Q_EMIT tapHandled();
  };
  auto failNotice = [&overlay](const QString &why) {
    if (!overlay) return;
    overlay->showNotice(loc::t("an_error_occurred") + QLatin1Char(' ') + why, noticeOptions(kResultNoticeMs));
  };

  if (!token || token->isEmpty()) {
    MessageService::errorMsg(this, QStringLiteral("توکن احراز هویت یافت نشد!"));
    done();
    co_return;
  }
  // A non-numeric document id or book key, or a token unfit for a header line, ends the tap with a
  // notice naming the first of these problems.
  if (path.isEmpty() || !bookarchive::isDigits(bookKey_) || !headerSafe(*token)) {
    failNotice(path.isEmpty() ? QStringLiteral("the document id is not a number")
                              : !bookarchive::isDigits(bookKey_) ? QStringLiteral("the book key is not a number")
                                                                 : QStringLiteral("the stored token is not usable"));
    done();
    co_return;
  }
  if (QFile::exists(path)) {
    MessageService::infoMsg(this, loc::t("opening_downloaded_file"));
    openFile_(path);
    done();
    co_return;
  }

  // Already downloading from another place: that download opens the book
  // or says why it could not; this tap waits for it and adds nothing.
  if (const auto running = runningDownloads().constFind(path); running != runningDownloads().constEnd()) {
    const QFuture<void> first = *running;
    // Resumes when the other download's slot is released; this tap neither opens the file nor
    // reports anything.
    co_await first;
    if (self) done();
    co_return;
  }

  // The name is copied before the await, because the widget may be gone by the time a failure is
  // logged.
  const QString name = trueName_;
  const int notice = overlay ? overlay->showNotice(downloadingNotice(), noticeOptions(kDownloadNoticeMs)) : 0;
  std::optional<DownloadSlot> slot(std::in_place, path);
  // The session is captured before the download, so both the download and this coroutine can tell
  // whether a sign-out happened meanwhile.
  const quint64 session = AuthSession::current();
  QCoro::Task<QString> downloading = download(QUrl(url()), *token, path, session);
  const QString error = co_await downloading;
  // The slot is released before the result is handled, which frees the path and wakes any taps
  // waiting on it.
  slot.reset();
  if (overlay) overlay->removeNotice(notice);
  if (error.isEmpty()) {
    if (overlay) overlay->showNotice(loc::t("downloaded_successfully"), noticeOptions(kResultNoticeMs));
    // The success notice is shown even if the widget is gone, but only a live widget opens the
    // file.
    if (self) openFile_(path);
  } else {
    qWarning().noquote() << "Download of" << name << "failed:" << error;
    // After a sign-out the screens of that account are gone: nothing to tell.
    if (AuthSession::isCurrent(session)) failNotice(error);
  }
  if (self) done();
}
