#pragma once
// What the home page's views share: the look constants, the fonts by text
// direction, paths of the route table built from service ids, and the
// window height several views size themselves by.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace home {
inline const QColor brand = QColor(0xFF009883);
inline const QColor amber = QColor(0xFFFFC107);
inline const QColor placeholderGrey = QColor(0xFFE0E0E0);
inline const QColor hoverRed = QColor(0xFFF44336);

// A bundled family at a pixel size.
QFont font(const char *logical, double pixelSize, int weight = QFont::Normal);
// Card texts: "sans" when the interface reads right to left, else "yekan".
const char *cardFamily(bool rtl);

// A path of the route table: the prefix followed by one id from the service.
// Only the characters that would end or split a path segment are escaped;
// the router decodes them once.
QString routePath(const QString &prefix, const QString &id);
// Whether an id from the service can name a page: not empty, "." or "..",
// which would be read as steps of the path.
bool namesPage(const QString &id);
// Pushes onto the shell's outlet; false when no router runs.
bool push(const QString &path, const QVariantMap &args = {});

// The height of the window holding w (the views size by it); 800 while w
// has no window of a size yet.
int windowHeight(const QWidget *w);

// Calls back whenever the window holding the watched widget changes its
// size, and when the widget turns out to be in another window.
class WindowSizeWatcher final : public QObject {
  Q_OBJECT
public:
  WindowSizeWatcher(QWidget *watched, std::function<void()> onChange);

protected:
  bool eventFilter(QObject *object, QEvent *event) override;

private:
  bool follow();
  QWidget *watched_;
  QPointer<QWidget> window_;
  std::function<void()> onChange_;
};

// An image reduced to at most `maxSide` pixels on its longer side (covers
// and logos are drawn small; the full image need not be kept).
QImage reduced(const QImage &image, int maxSide);

// Covers and logos of the cards, kept reduced for the whole run so each
// address is downloaded once however many cards show it, and however often
// a carousel builds its cards anew. A null image when it cannot be had (a
// failed address is tried again only after a while).
[[nodiscard]] const QImage *memoImage(const QString &address);
QCoro::Task<QImage> loadMemoImage(QString address, int maxSide);
}  // namespace home
