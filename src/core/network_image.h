#pragma once
// Images from the network: http and https only, never an Authorization
// header, capped in bytes, pixels and time, one download per address however
// many views ask at once, and caches bounded in bytes (decoded images, and
// the downloaded bytes to decode again once an image has left the first).

#include <QCache>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

struct ImageResult {
  QImage image;
  QString error;         // empty on success; holds no address
  bool refused = false;  // the address was not tried
  [[nodiscard]] bool ok() const { return error.isEmpty() && !image.isNull(); }
};

// Only raster formats are taken (PNG, JPEG, WebP, GIF); decoding runs off the
// user-interface thread.
struct NetworkImageOptions {
  qint64 maxBytes = 10 * 1024 * 1024;     // encoded size of one image
  qint64 maxPixels = 2400LL * 2400LL;     // decoded width x height: covers, banners, avatars
  int maxSide = 4096;                     // decoded width or height
  int timeoutMs = 30000;                  // a whole download
  qint64 cacheBytes = 64 * 1024 * 1024;   // decoded images kept in memory
  qint64 encodedCacheBytes = 48 * 1024 * 1024;  // downloaded bytes kept to decode again
};

// What one image download brought: its bytes and HTTP status, or why it
// stopped early.
struct ImageDownload {
  QByteArray bytes;
  int status = 0;              // the HTTP status, 0 without one
  int networkError = 0;        // QNetworkReply::NetworkError
  bool timedOut = false;
  bool tooLarge = false;       // declared or arrived over the cap
  bool badRedirect = false;    // a redirect off the allowed addresses, or from https down
};

class NetworkImagePending;

class NetworkImage final : public QObject {
  Q_OBJECT
public:
  explicit NetworkImage(NetworkImageOptions options = {}, QObject *parent = nullptr);
  ~NetworkImage() override;

  // The loader of the user-interface thread.
  static NetworkImage &shared();
  // Decoded bytes of all images being decoded at once, by every loader.
  static constexpr qint64 decodeBudgetBytes = 128LL * 1024 * 1024;

  // http or https with a host and no user credentials; *why says why not.
  static bool isAllowed(const QUrl &url, QString *why = nullptr);
  // One GET of an allowed image address: redirects checked one by one,
  // cookies neither sent nor kept, the body capped at `maxBytes` and the
  // whole reply at `timeoutMs`. The caller judges the status.
  static QCoro::Task<ImageDownload> download(QUrl url, qint64 maxBytes, int timeoutMs);

  // Loads an image; a cached one comes back at once.
  QCoro::Task<ImageResult> load(QString address);
  // As load(), but a failed or refused address yields the image of the
  // fallback asset (resource or file path). The error text is kept.
  QCoro::Task<ImageResult> loadOr(QString address, QString fallbackPath);

  [[nodiscard]] bool isCached(const QString &address) const;
  [[nodiscard]] qint64 cachedBytes() const { return cache_.totalCost(); }
  [[nodiscard]] qint64 encodedBytes() const { return encoded_.totalCost(); }
  [[nodiscard]] int inFlight() const { return static_cast<int>(pending_.size()); }
  [[nodiscard]] const NetworkImageOptions &options() const { return options_; }
  // Forgets the decoded images; the encoded bytes stay.
  void clearCache() { cache_.clear(); }
  void clearEncoded() { encoded_.clear(); }

private:
  static QString cacheKey(const QUrl &url);

  NetworkImageOptions options_;
  QCache<QString, QImage> cache_;
  QCache<QString, QByteArray> encoded_;
  QHash<QString, QSharedPointer<NetworkImagePending>> pending_;
};

// A label that shows a network image, or the fallback asset when the image
// cannot be had. Late replies never touch a destroyed label, and only the
// latest address set is shown.
class NetworkImageLabel final : public QLabel {
  Q_OBJECT
public:
  explicit NetworkImageLabel(QWidget *parent = nullptr, NetworkImage *loader = nullptr);

  // Starts loading; the fallback asset shows when the image cannot be had.
  void setSource(const QString &address, const QString &fallbackPath = {});
  [[nodiscard]] QString source() const { return address_; }
  // The image shown last, for tests and for callers that scale it.
  [[nodiscard]] QImage shownImage() const { return shown_; }
  [[nodiscard]] bool showsFallback() const { return showsFallback_; }
  [[nodiscard]] QString lastError() const { return error_; }

Q_SIGNALS:
  void imageShown(bool loaded);

private:
  QCoro::Task<> fetch(QString address, QString fallbackPath, quint64 generation);
  void display(const QImage &image, bool fallback);

  QPointer<NetworkImage> loader_;
  QString address_;
  QImage shown_;
  QString error_;
  bool showsFallback_ = false;
  quint64 generation_ = 0;
};
