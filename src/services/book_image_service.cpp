/*
 * Downloads a cover image for a numeric book key, stores it as "<key>.jpg" in the "images" folder
 * of the data folder, and shows a stored cover in a widget. downloadImage checks the key, then
 * shares one fetch per key through a static map of futures. The first caller makes a promise,
 * registers its future and starts runFetch, which awaits fetch, removes the map entry and then
 * fulfils the promise; every caller awaits that same future. fetch checks the address with
 * NetworkImage's rules, downloads within the class's byte and time caps and saves the bytes.
 * BookCoverView starts in Loading, looks the file up on the next turn of the event loop, and
 * paints an arc, the image or a frame icon according to its state.
 */
#include "services/book_image_service.h"

#include "core/network_image.h"
#include "core/settings.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <memory>

namespace {
constexpr int kIconSize = 48;
const QColor kIconColor(0x9E, 0x9E, 0x9E);

bool isBookKey(const QString &text) {
  // Only 1 to 18 ASCII digits pass: "123" passes, while "", "12a" and "-5" fail.
  if (text.isEmpty() || text.size() > 18) return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

CoverDownload failed(const QString &why) { return CoverDownload{QString(), why}; }

// One request for the image address, held to the loader's rules: http or
// https only, no downgrade on redirect, a size and a time cap.
QCoro::Task<CoverDownload> fetch(QString bookKey, QString address) {
  const QUrl url(address);
  QString why;
  if (!NetworkImage::isAllowed(url, &why)) co_return failed(why);

  auto task = NetworkImage::download(url, BookImageService::maxBytes, BookImageService::timeoutMs);
  const ImageDownload d = co_await std::move(task);
  if (d.timedOut) co_return failed(QStringLiteral("Failed to download image: timed out"));
  if (d.tooLarge) co_return failed(QStringLiteral("Failed to download image: larger than %1 bytes").arg(BookImageService::maxBytes));
  if (d.badRedirect) co_return failed(QStringLiteral("Failed to download image: redirect refused"));
  // A status of 0 means no HTTP reply came, so the network error code is reported instead; a 404
  // reply gives "Failed to download image: 404".
  if (d.status != 200)
    co_return failed(d.status ? QStringLiteral("Failed to download image: %1").arg(d.status)
                              : QStringLiteral("Failed to download image: network error %1").arg(d.networkError));
  const QByteArray &bytes = d.bytes;

  // The key was already checked in downloadImage, so an empty path here means the folder could not
  // be made.
  const QString path = BookImageService::getSavePath_(bookKey + QStringLiteral(".jpg"));
  if (path.isEmpty()) co_return failed(QStringLiteral("cannot make the cover folder"));
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and renames it only on commit, so a failed or partial
  // write leaves any older cover untouched.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    co_return failed(QStringLiteral("cannot write the cover: %1").arg(file.errorString()));
  co_return CoverDownload{path, QString()};
}

// Fetches under way, by book key.
QHash<QString, QFuture<CoverDownload>> &inFlight() {
  static QHash<QString, QFuture<CoverDownload>> map;
  return map;
}

QCoro::Task<> runFetch(QString bookKey, QString address, std::shared_ptr<QPromise<CoverDownload>> promise) {
  QCoro::Task<CoverDownload> task = fetch(bookKey, address);
  const CoverDownload result = co_await task;
  // The entry is removed before the promise finishes, so a waiter that resumes and asks again
  // starts a fresh fetch instead of getting the finished future.
  inFlight().remove(bookKey);
  promise->addResult(result);
  promise->finish();
}
}  // namespace

QCoro::Task<CoverDownload> BookImageService::downloadImage(QString bookKey, QString imageAddress) {
  if (!isBookKey(bookKey)) co_return failed(QStringLiteral("the book key \"%1\" is not a number").arg(bookKey));
  // value() gives a default, invalid future when no fetch is under way for this key.
  QFuture<CoverDownload> future = inFlight().value(bookKey);
  if (!future.isValid()) {
    auto promise = std::make_shared<QPromise<CoverDownload>>();
    future = promise->future();
    promise->start();
    inFlight().insert(bookKey, future);
    // The task is started and not kept; the promise, shared through the pointer, is what carries
    // its result to every waiter.
    runFetch(bookKey, imageAddress, promise);
  }
  const CoverDownload result = co_await future;
  co_return result;
}

std::optional<QString> BookImageService::localFilePath_(const QString &fileName) {
  const QString path = getSavePath_(fileName);
  if (path.isEmpty() || !QFileInfo::exists(path)) return std::nullopt;
  return path;
}

QString BookImageService::getSavePath_(const QString &fileName) {
  // "12.jpg" maps to images/12.jpg; "cover.jpg" and "12.png" give an empty path.
  if (!fileName.endsWith(QLatin1String(".jpg")) || !isBookKey(fileName.chopped(4))) return {};
  const QString dir = QDir(settings::dataDir()).filePath(QStringLiteral("images"));
  if (!QDir().mkpath(dir)) return {};
  return QDir(dir).filePath(fileName);
}

QWidget *BookImageService::getImageWidget(const QString &bookKey, QWidget *parent) {
  return new BookCoverView(bookKey, parent);
}

// ------------------------------------------------------------- cover view

BookCoverView::BookCoverView(QString bookKey, QWidget *parent) : QWidget(parent), bookKey_(std::move(bookKey)) {
  setObjectName(QStringLiteral("bookCover"));
  // Mirrors state_ as an int property; setState keeps the two in step.
  setProperty("coverState", static_cast<int>(state_));
  // The look-up runs once the view has been built into its parent.
  QTimer::singleShot(0, this, &BookCoverView::lookUp);
}

void BookCoverView::lookUp() {
  const std::optional<QString> path = BookImageService::localFilePath_(bookKey_ + QStringLiteral(".jpg"));
  if (!path) {
    setState(State::Broken);
    return;
  }
  QImageReader reader(*path);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  // A file that went away meanwhile, or that is no image we can show.
  if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > 6000LL * 6000LL) {
    setState(State::Unsupported);
    return;
  }
  image_ = reader.read();
  // The header can be readable while the data is not, so read() may still return a null image.
  setState(image_.isNull() ? State::Unsupported : State::Image);
}

void BookCoverView::setState(State state) {
  state_ = state;
  setProperty("coverState", static_cast<int>(state));
  update();
  // The property and the repaint request come before the signal, so listeners already see the new
  // state.
  Q_EMIT stateChanged();
}

void BookCoverView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (state_ == State::Loading) {
    // The look-up takes one turn of the event loop: a still circle will do.
    p.setPen(QPen(QColor(0xFF009883), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt measures angles in sixteenths of a degree: the arc starts at twelve o'clock and sweeps
    // 270° around a 28-pixel circle at the centre.
    p.drawArc(QRectF(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28), 90 * 16, 270 * 16);
    return;
  }
  if (state_ == State::Image) {
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    // A 200×100 image in a 100×100 view fits to 100×50 and is placed at (0, 25).
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image_);
    return;
  }
  // A picture frame: cracked when there is no cover, struck through when the
  // file cannot be shown.
  const QRectF frame(QPointF((width() - kIconSize) / 2.0 + 6, (height() - kIconSize) / 2.0 + 6),
                     QSizeF(kIconSize - 12, kIconSize - 12));
  // The frame is kIconSize − 12 = 36 pixels square and centred in the view.
  p.setPen(QPen(kIconColor, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(frame, 3, 3);
  QPainterPath mark;
  if (state_ == State::Broken) {
    // A zig-zag crack across the frame's middle, from the left edge to the right.
    mark.moveTo(frame.left(), frame.center().y() + 4);
    mark.lineTo(frame.left() + frame.width() * 0.3, frame.center().y() - 4);
    mark.lineTo(frame.left() + frame.width() * 0.55, frame.center().y() + 6);
    mark.lineTo(frame.right(), frame.center().y() - 6);
  } else {
    // A diagonal stroke that runs 4 pixels past two opposite corners.
    mark.moveTo(frame.topLeft() - QPointF(4, 4));
    mark.lineTo(frame.bottomRight() + QPointF(4, 4));
  }
  p.drawPath(mark);
}
