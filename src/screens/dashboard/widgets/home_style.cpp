/*
 * Implements the home page's shared helpers: font lookup, escaping of service ids into route
 * paths, router pushes, the fallback window height, a watcher that reports when the enclosing
 * window is resized or changes, and a memo of downloaded images that lasts for the whole run.
 * loadMemoImage first checks the memo, then a table of recent failures, and only then downloads. A
 * successful result is reduced and stored in a QCache bounded by bytes. A failure is kept with a
 * deadline and is not tried again until that deadline expires.
 */
#include "screens/dashboard/widgets/home_style.h"

#include "core/fonts.h"
#include "core/network_image.h"
#include "core/router.h"

#include <QCache>
#include <QDeadlineTimer>
#include <QEvent>
#include <QHash>
#include <QWidget>

namespace home {
namespace {
// Each image costs its byte size, so the memo holds about 48 MiB of reduced images before QCache
// drops the least recently used ones.
constexpr qint64 kMemoBytes = 48LL * 1024 * 1024;
// A failed address is refused for 30 s. After that, the next request erases the entry and
// downloads again.
constexpr qint64 kRetryAfterMs = 30000;

QCache<QString, QImage> &memo() {
  static QCache<QString, QImage> cache(kMemoBytes);
  return cache;
}
QHash<QString, QDeadlineTimer> &failures() {
  static QHash<QString, QDeadlineTimer> map;
  return map;
}
}  // namespace

QFont font(const char *logical, double pixelSize, int weight) {
  QFont f(fonts::interfaceFamily(QString::fromLatin1(logical)));
  // Rounds to the nearest pixel and never goes below 1: 11.5 gives 12, and 0.2 gives 1.
  f.setPixelSize(qMax(1, static_cast<int>(pixelSize + 0.5)));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

const char *cardFamily(bool rtl) { return rtl ? "sans" : "yekan"; }

// Example: prefix "/publishers/" with id "a/b%c" gives "/publishers/a%2Fb%25c". The '%' is escaped
// as well, so the router's single decode gives back a literal percent sign.
QString routePath(const QString &prefix, const QString &id) {
  QString segment;
  segment.reserve(id.size());
  for (const QChar c : id) {
    switch (c.unicode()) {
    case '%': segment += QStringLiteral("%25"); break;
    case '/': segment += QStringLiteral("%2F"); break;
    case '?': segment += QStringLiteral("%3F"); break;
    case '#': segment += QStringLiteral("%23"); break;
    case '\\': segment += QStringLiteral("%5C"); break;
    default:
      // Control characters have no place in a path.
      if (c.unicode() >= 0x20 && c.unicode() != 0x7f) segment += c;
    }
  }
  return prefix + segment;
}

bool namesPage(const QString &id) {
  const QString t = id.trimmed();
  return !t.isEmpty() && t != QLatin1String(".") && t != QLatin1String("..");
}

bool push(const QString &path, const QVariantMap &args) {
  Router *router = Router::instance();
  if (!router) return false;
  router->push(path, args);
  return true;
}

int windowHeight(const QWidget *w) {
  const QWidget *win = w ? w->window() : nullptr;
  // A widget with no parent is its own window, and a window that was never resized has no settled
  // height. Both cases give the fallback of 800.
  if (!win || win == w || !win->testAttribute(Qt::WA_Resized)) return 800;
  return win->height() > 0 ? win->height() : 800;
}

WindowSizeWatcher::WindowSizeWatcher(QWidget *watched, std::function<void()> onChange)
    : QObject(watched), watched_(watched), onChange_(std::move(onChange)) {
  watched_->installEventFilter(this);
  follow();
}

bool WindowSizeWatcher::follow() {
  QWidget *win = watched_->window();
  // A top-level watched widget has no separate window to follow, so it is treated as having none.
  if (win == watched_) win = nullptr;
  // Returns false when the window is the same, so a Show inside the same window does not fire the
  // callback.
  if (win == window_) return false;
  if (window_) window_->removeEventFilter(this);
  window_ = win;
  if (window_) window_->installEventFilter(this);
  return true;
}

bool WindowSizeWatcher::eventFilter(QObject *object, QEvent *event) {
  // An ancestor may have moved the widget to another window: look again
  // whenever it is shown or given a new parent.
  if (object == watched_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
    // The callback runs only when follow() actually switched to a different window.
    if (follow() && onChange_) onChange_();
  } else if (object == window_ && event->type() == QEvent::Resize) {
    if (onChange_) onChange_();
  }
  return QObject::eventFilter(object, event);
}

QImage reduced(const QImage &image, int maxSide) {
  // Example: 1200x800 with maxSide 240 becomes 240x160. Null images and images already small
  // enough are returned unchanged.
  if (image.isNull() || qMax(image.width(), image.height()) <= maxSide) return image;
  return image.width() >= image.height()
             ? image.scaledToWidth(maxSide, Qt::SmoothTransformation)
             : image.scaledToHeight(maxSide, Qt::SmoothTransformation);
}

const QImage *memoImage(const QString &address) { return memo().object(address); }

QCoro::Task<QImage> loadMemoImage(QString address, int maxSide) {
  if (const QImage *hit = memo().object(address)) co_return *hit;
  if (auto it = failures().constFind(address); it != failures().constEnd()) {
    // An expired failure entry is dropped, so the address is downloaded anew.
    if (!it->hasExpired()) co_return QImage();
    failures().erase(it);
  }
  QCoro::Task<ImageResult> task = NetworkImage::shared().load(address);
  const ImageResult result = co_await task;
  if (!result.ok()) {
    failures().insert(address, QDeadlineTimer(kRetryAfterMs));
    co_return QImage();
  }
  QImage image = reduced(result.image, maxSide);
  // Another load of the same address may have filled the memo while this one waited, so it inserts
  // only if the address is absent. The cost is at least 1, so an empty image can still be stored.
  if (!memo().contains(address)) memo().insert(address, new QImage(image), qMax<qint64>(1, image.sizeInBytes()));
  co_return image;
}

}  // namespace home
