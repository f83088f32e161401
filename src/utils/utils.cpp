/*
 * Stand-alone helpers for text, colour, dates and links, plus the card's file-type badge widget.
 * Most are pure functions of their arguments. isAppDirectionRTL and inInterfaceDirection read the
 * direction from Localization. setIconType pairs iconPathForType with the badge's painting rule,
 * so the two must agree on which isPdf and fileType values pick which icon.
 */
#include "utils/utils.h"

#include "core/assets.h"
#include "core/localization.h"

#include <QCalendar>
#include <QDesktopServices>
#include <QMoveEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>
#include <QWidget>

namespace {
constexpr int kBadgeSize = 45;
constexpr int kBadgeLift = 7;

// The 45 x 45 file-type badge. It sits 7 px above the place its layout gives
// it, so it overlaps what is above (the cover) as the card design wants.
class FileTypeBadge final : public QWidget {
public:
  FileTypeBadge(const QString &path, bool fitHeight, QWidget *parent)
      : QWidget(parent), renderer_(path, this), fitHeight_(fitHeight) {
    setObjectName(QStringLiteral("fileTypeBadge"));
    setProperty("iconPath", path);
    setProperty("fitHeight", fitHeight);
    setFixedSize(kBadgeSize, kBadgeSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  // Moving itself fires moveEvent again; lifting_ stops that nested call, so each placement by the
  // layout shifts the badge up 7 px once rather than repeatedly.
  void moveEvent(QMoveEvent *e) override {
    QWidget::moveEvent(e);
    if (lifting_) return;
    lifting_ = true;
    move(pos() - QPoint(0, kBadgeLift));
    lifting_ = false;
  }
  void paintEvent(QPaintEvent *) override {
    if (!renderer_.isValid()) return;
    // An SVG without a default size counts as 1 x 1, so the height division below never divides by
    // zero.
    const QSizeF natural = renderer_.defaultSize().isEmpty() ? QSizeF(1, 1) : QSizeF(renderer_.defaultSize());
    QSizeF size;
    // Fit to height: an icon of natural size 30 x 45 in the 45 x 45 box is drawn 30 wide.
    // Otherwise it is scaled as large as fits inside the box, keeping its aspect. Either way the
    // target is centred.
    if (fitHeight_) {
      size = QSizeF(natural.width() * height() / natural.height(), height());
    } else {
      size = natural.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    }
    const QRectF target((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(),
                        size.height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer_.render(&p, target);
  }

private:
  QSvgRenderer renderer_;
  bool fitHeight_;
  bool lifting_ = false;
};

bool isAsciiHex(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}
}  // namespace

bool Utils::isAppDirectionRTL() { return Localization::instance().isRtl(); }

QString Utils::inInterfaceDirection(const QString &text) {
  if (text.isEmpty()) return text;
  // A right-to-left or left-to-right mark, chosen by the interface direction; empty text stays
  // empty with no mark.
  return QChar(isAppDirectionRTL() ? 0x200F : 0x200E) + text;
}

QString Utils::formatMoneyNumber(const QString &text) {
  if (text.isEmpty()) return {};
  QString out;
  out.reserve(text.size() + text.size() / 3);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    // Position counted from the right end; a comma goes before every third one.
    const qsizetype fromRight = n - i;
    // For "1234567" (n = 7) commas go before i = 1 (6 from the right) and i = 4 (3 from the
    // right), giving "1,234,567"; the i > 0 test keeps "123456" from getting a leading comma.
    if (i > 0 && fromRight % 3 == 0) out += QLatin1Char(',');
    out += text.at(i);
  }
  return out;
}

QString Utils::iconPathForType(int isPdf, int fileType) {
  // isPdf == 1 wins over any fileType; fileType 2 gives PDF, 3 gives EPUB, and every other value
  // gives the text icon.
  if (isPdf == 1 || fileType == 2) return QString::fromLatin1(assets::pdfIcon);
  if (fileType == 3) return QString::fromLatin1(assets::epubIcon);
  return QString::fromLatin1(assets::textIcon);
}

QWidget *Utils::setIconType(int isPdf, int fileType, QWidget *parent) {
  // The PDF badge of an is_pdf document and the text badge fill the height;
  // the other two fit the box.
  const bool fitHeight = isPdf == 1 || (fileType != 2 && fileType != 3);
  return new FileTypeBadge(iconPathForType(isPdf, fileType), fitHeight, parent);
}

QString Utils::getCurrentJalaliDateTime(const QDateTime &now) {
  const QCalendar jalali(QCalendar::System::Jalali);
  const QCalendar::YearMonthDay ymd = jalali.partsFromDate(now.date());
  // A date the calendar cannot convert gives an empty string rather than a partial one.
  if (!ymd.isValid()) return {};
  return QStringLiteral("%1/%2/%3 %4")
      .arg(ymd.year, 4, 10, QLatin1Char('0'))
      .arg(ymd.month, 2, 10, QLatin1Char('0'))
      .arg(ymd.day, 2, 10, QLatin1Char('0'))
      .arg(now.time().toString(QStringLiteral("HH:mm:ss")));
}

QString Utils::phoneNumberFormatter(const QString &text) {
  // Only a twelve-digit international number (country code first) has a
  // national form; anything else is shown as it is.
  if (text.size() != 12) return text;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return text;
  }
  // Drops the first two digits and puts a 0 in front: "989121234567" becomes "09121234567".
  return QLatin1Char('0') + text.mid(2, 10);
}

QString Utils::asciiDigits(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Both digit ranges are contiguous, so the offset from their zero is the ASCII digit; U+06F1
    // U+06F2, a space and U+06F3 become "123".
    if (u >= 0x06F0 && u <= 0x06F9)
      out.append(QChar(u'0' + (u - 0x06F0)));
    else if (u >= 0x0660 && u <= 0x0669)
      out.append(QChar(u'0' + (u - 0x0660)));
    else if (!c.isSpace())
      out.append(c);
  }
  return out;
}

QColor Utils::hexToColor(const QString &text) {
  QString hex = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
  // Six digits get an opaque alpha in front, so "#336699" becomes ff336699; any length other than
  // eight after that is rejected.
  if (hex.size() == 6) hex.prepend(QStringLiteral("ff"));
  if (hex.size() != 8) return {};
  for (QChar c : hex) {
    if (!isAsciiHex(c)) return {};
  }
  bool ok = false;
  const uint argb = hex.toUInt(&ok, 16);
  return ok ? QColor::fromRgba(argb) : QColor();
}

bool Utils::launchURL(const QString &text, QString *error) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool allowed = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                       !url.host().isEmpty();
  if (allowed && QDesktopServices::openUrl(url)) return true;
  if (error) *error = QStringLiteral("Could not launch ") + text;
  return false;
}

QString Utils::mapText(const QVariantMap &map, const char *key) {
  const QVariant v = map.value(QLatin1String(key));
  if (v.typeId() == QMetaType::Double) {
    const double d = v.toDouble();
    // Numbers from JSON arrive as double; a whole value such as 3.0 prints as "3" rather than
    // through toString, while 2.5 falls through to toString.
    if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
  }
  return v.isNull() ? QString() : v.toString();
}
