#include "core/network_image.h"

#include "core/api_client.h"
#include "core/assets.h"
#include "core/background.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

// One download shared by every caller that asks for the same address while
// it runs.
class NetworkImagePending {
public:
  std::optional<ImageResult> result;
  std::vector<std::coroutine_handle<>> waiters;
};

namespace {
struct DeleteLater {
  void operator()(QObject *o) const {
    if (o) o->deleteLater();
  }
};

struct PendingAwaiter {
  NetworkImagePending *pending;
  bool await_ready() const noexcept { return pending->result.has_value(); }
  void await_suspend(std::coroutine_handle<> h) { pending->waiters.push_back(h); }
  ImageResult await_resume() const { return *pending->result; }
};

ImageResult failure(const QString &why, bool refused = false) {
  ImageResult r;
  r.error = why;
  r.refused = refused;
  return r;
}

// Raster formats only, named by their first bytes: nothing else (SVG above
// all, which can load local files) reaches an image reader.
QByteArray rasterFormat(const QByteArray &b) {
  if (b.startsWith("\x89PNG\r\n\x1a\n")) return "png";
  if (b.startsWith("\xFF\xD8\xFF")) return "jpeg";
  if (b.startsWith("GIF87a") || b.startsWith("GIF89a")) return "gif";
  if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return "webp";
  return {};
}

// The decoded bytes of every image being decoded at once stay within one
// budget; a decode that does not fit waits for others to finish. One image
// alone always fits (the pixel cap keeps it below the budget).
class DecodeBudget {
public:
  static DecodeBudget &shared() {
    static DecodeBudget budget;
    return budget;
  }
  struct Awaiter {
    DecodeBudget *budget;
    qint64 bytes;
    bool await_ready() const noexcept { return budget->tryTake(bytes); }
    void await_suspend(std::coroutine_handle<> h) { budget->waiters_.push_back({bytes, h}); }
    void await_resume() const noexcept {}
  };
  Awaiter take(qint64 bytes) { return Awaiter{this, bytes}; }
  void give(qint64 bytes) {
    used_ -= bytes;
    // Waiters in their order; each resumes from the event loop holding its share.
    while (!waiters_.empty() && tryTake(waiters_.front().bytes)) {
      const std::coroutine_handle<> h = waiters_.front().handle;
      waiters_.pop_front();
      QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); });
    }
  }

private:
  bool tryTake(qint64 bytes) {
    if (used_ > 0 && used_ + bytes > NetworkImage::decodeBudgetBytes) return false;
    used_ += bytes;
    return true;
  }
  struct Waiter {
    qint64 bytes;
    std::coroutine_handle<> handle;
  };
  qint64 used_ = 0;
  std::deque<Waiter> waiters_;
};

struct Decoded {
  QImage image;
  QString error;
};

// Checks the format and the size from the header, then decodes on a worker
// thread within the shared budget.
QCoro::Task<ImageResult> decodeImage(QByteArray bytes, NetworkImageOptions opts) {
  const QByteArray format = rasterFormat(bytes);
  if (format.isEmpty()) co_return failure(QStringLiteral("not an image in a raster format (PNG, JPEG, WebP, GIF)"));
  QSize size;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    size = reader.size();
  }
  if (!size.isValid() || size.isEmpty()) co_return failure(QStringLiteral("not an image"));
  if (size.width() > opts.maxSide || size.height() > opts.maxSide ||
      static_cast<qint64>(size.width()) * size.height() > opts.maxPixels)
    co_return failure(QStringLiteral("image of %1 x %2 pixels is too large").arg(size.width()).arg(size.height()));

  const qint64 cost = static_cast<qint64>(size.width()) * size.height() * 4;
  DecodeBudget &budget = DecodeBudget::shared();
  DecodeBudget::Awaiter share = budget.take(cost);
  co_await share;
  QFuture<Decoded> job = background::runImage([bytes, format]() mutable {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    Decoded d;
    d.image = reader.read();
    if (d.image.isNull()) d.error = reader.errorString();
    return d;
  });
  const Decoded d = co_await job;
  budget.give(cost);
  ImageResult r;
  r.image = d.image;
  if (r.image.isNull()) r.error = QStringLiteral("image could not be decoded: ") + d.error;
  co_return r;
}

// The encoded bytes of one download, or why there are none.
struct Fetched {
  QByteArray bytes;
  ImageResult failure;
  bool ok = false;
};

Fetched failed(const QString &why, bool refused = false) {
  Fetched f;
  f.failure = failure(why, refused);
  return f;
}

QCoro::Task<Fetched> fetchBytes(QUrl url, NetworkImageOptions opts) {
  auto task = NetworkImage::download(url, opts.maxBytes, opts.timeoutMs);
  const ImageDownload d = co_await std::move(task);
  if (d.timedOut) co_return failed(QStringLiteral("image download timed out after %1 ms").arg(opts.timeoutMs));
  if (d.tooLarge) co_return failed(QStringLiteral("image larger than %1 bytes").arg(opts.maxBytes));
  if (d.badRedirect) co_return failed(QStringLiteral("image redirect refused"), true);
  if (d.networkError != QNetworkReply::NoError && (d.status < 200 || d.status > 299))
    co_return failed(d.status ? QStringLiteral("image request answered HTTP %1").arg(d.status)
                              : QStringLiteral("image download failed (network error %1)").arg(d.networkError));
  if (d.status < 200 || d.status > 299) co_return failed(QStringLiteral("image request answered HTTP %1").arg(d.status));
  Fetched f;
  f.bytes = d.bytes;
  f.ok = true;
  co_return f;
}
}  // namespace

NetworkImage::NetworkImage(NetworkImageOptions options, QObject *parent) : QObject(parent), options_(options) {
  cache_.setMaxCost(options_.cacheBytes);
  encoded_.setMaxCost(options_.encodedCacheBytes);
}

NetworkImage::~NetworkImage() = default;

NetworkImage &NetworkImage::shared() {
  static QPointer<NetworkImage> instance;
  if (!instance) instance = new NetworkImage({}, QCoreApplication::instance());
  return *instance;
}

bool NetworkImage::isAllowed(const QUrl &url, QString *why) {
  auto refuse = [why](const QString &text) {
    if (why) *why = text;
    return false;
  };
  if (!url.isValid() || url.isRelative()) return refuse(QStringLiteral("image address is not valid"));
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
    return refuse(QStringLiteral("image address must use http or https"));
  if (url.host().isEmpty()) return refuse(QStringLiteral("image address has no host"));
  // Credentials in the address would go out as an Authorization header.
  if (!url.userInfo().isEmpty()) return refuse(QStringLiteral("image address must not carry user credentials"));
  return true;
}

QCoro::Task<ImageDownload> NetworkImage::download(QUrl url, qint64 maxBytes, int timeoutMs) {
  QNetworkRequest request(url);
  // Redirects are checked one by one below; cookies are not ours to send.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

  std::unique_ptr<QNetworkReply, DeleteLater> reply(ApiClient::networkManager().get(request));
  QNetworkReply *raw = reply.get();
  ImageDownload d;

  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, raw, [&d, raw] {
    d.timedOut = true;
    raw->abort();
  });
  QObject::connect(raw, &QNetworkReply::redirected, raw, [&d, raw, url](const QUrl &target) {
    const bool downgrade = url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
    if (!NetworkImage::isAllowed(target) || downgrade) {
      d.badRedirect = true;
      raw->abort();
      return;
    }
    Q_EMIT raw->redirectAllowed();
  });
  ApiClient::capBody(raw, maxBytes, &d.tooLarge);
  timer.start(timeoutMs);

  co_await raw;
  timer.stop();
  if (d.timedOut || d.tooLarge || d.badRedirect) co_return d;
  d.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  d.networkError = raw->error();
  d.bytes = raw->readAll();
  if (d.bytes.size() > maxBytes) {
    d.tooLarge = true;
    d.bytes.clear();
  }
  co_return d;
}

QString NetworkImage::cacheKey(const QUrl &url) {
  return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

bool NetworkImage::isCached(const QString &address) const {
  return cache_.contains(cacheKey(QUrl(address.trimmed())));
}

QCoro::Task<ImageResult> NetworkImage::load(QString address) {
  QPointer<NetworkImage> self(this);
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  QString why;
  if (!isAllowed(url, &why)) co_return failure(why, true);
  const QString key = cacheKey(url);
  if (const QImage *hit = cache_.object(key)) {
    ImageResult r;
    r.image = *hit;
    co_return r;
  }
  // A named awaiter holding a plain pointer: GCC 12 mishandles temporaries
  // with destructors inside co_await expressions. `running` keeps it alive.
  const QSharedPointer<NetworkImagePending> running = pending_.value(key);
  if (running) {
    PendingAwaiter awaiter{running.data()};
    ImageResult shared = co_await awaiter;
    co_return shared;
  }

  const auto pending = QSharedPointer<NetworkImagePending>::create();
  pending_.insert(key, pending);
  // Decoded images are large and leave their cache first; the bytes of an
  // image stay longer, so a view that shows it again decodes it without
  // asking the network.
  QByteArray bytes;
  if (const QByteArray *kept = encoded_.object(key)) bytes = *kept;
  // This loader may be gone when the download answers.
  const NetworkImageOptions options = options_;
  ImageResult result;
  if (bytes.isEmpty()) {
    QCoro::Task<Fetched> fetching = fetchBytes(url, options);
    const Fetched fetched = co_await fetching;
    if (fetched.ok) bytes = fetched.bytes;
    else result = fetched.failure;
  }
  if (!bytes.isEmpty()) {
    QCoro::Task<ImageResult> decoding = decodeImage(bytes, options);
    result = co_await decoding;
  }
  if (self) {
    pending_.remove(key);
    if (result.ok()) {
      const qint64 cost = result.image.sizeInBytes();
      if (cost <= cache_.maxCost()) cache_.insert(key, new QImage(result.image), cost);
      if (bytes.size() <= encoded_.maxCost() && !encoded_.contains(key))
        encoded_.insert(key, new QByteArray(bytes), qMax<qint64>(1, bytes.size()));
    }
  }
  pending->result = result;
  // The others resume from the event loop, after this caller has its image.
  for (std::coroutine_handle<> h : std::exchange(pending->waiters, {}))
    QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); });
  co_return result;
}

QCoro::Task<ImageResult> NetworkImage::loadOr(QString address, QString fallbackPath) {
  ImageResult r = co_await load(std::move(address));
  if (!r.ok() && !fallbackPath.isEmpty()) r.image = assets::readImage(fallbackPath);
  co_return r;
}

// ---- NetworkImageLabel ----

NetworkImageLabel::NetworkImageLabel(QWidget *parent, NetworkImage *loader) : QLabel(parent), loader_(loader) {}

void NetworkImageLabel::setSource(const QString &address, const QString &fallbackPath) {
  address_ = address;
  error_.clear();
  clear();
  shown_ = QImage();
  showsFallback_ = false;
  fetch(address, fallbackPath, ++generation_);
}

QCoro::Task<> NetworkImageLabel::fetch(QString address, QString fallbackPath, quint64 generation) {
  QPointer<NetworkImageLabel> self(this);
  QPointer<NetworkImage> loader = loader_ ? loader_ : QPointer<NetworkImage>(&NetworkImage::shared());
  const ImageResult r = co_await loader->load(address);
  // The label may be gone, or showing a newer address by now.
  if (!self || generation != generation_) co_return;
  if (r.ok()) {
    display(r.image, false);
    co_return;
  }
  error_ = r.error;
  display(fallbackPath.isEmpty() ? QImage() : QImage(fallbackPath), true);
}

void NetworkImageLabel::display(const QImage &image, bool fallback) {
  shown_ = image;
  showsFallback_ = fallback;
  if (image.isNull()) clear();
  else setPixmap(QPixmap::fromImage(image));
  Q_EMIT imageShown(!fallback);
}
