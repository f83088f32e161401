/*
 * Loads, saves and steps a book's reader settings, and maps themes and font choices. load reads
 * four preference keys, each named as the book key plus a suffix. It replaces missing, non-finite
 * or out-of-range values with defaults or bounds, and any family not offered with "sans". save
 * writes the same four keys back unchanged. The step helpers move within the bounds, and the font
 * lists name what each reader offers.
 */
#include "screens/book_viewers/reader_chrome/reader_settings.h"

#include "utils/shared_preferences_manager.h"

#include <algorithm>
#include <cmath>

namespace {
// A missing or non-finite value gives the fallback; any other value is clamped into [lo, hi].
double clampOr(std::optional<double> v, double lo, double hi, double fallback) {
  if (!v || !std::isfinite(*v)) return fallback;
  return std::clamp(*v, lo, hi);
}

// Going through one-decimal text removes float drift: 1.5 + 0.1 becomes 1.6 exactly as displayed,
// not 1.6000000000000001.
double oneDecimal(double v) { return QString::number(v, 'f', 1).toDouble(); }
}  // namespace

// For example, "book42" with "-fontSize" gives "book42-fontSize".
QString ReaderSettings::key(const QString &bookKey, const char *suffix) {
  return bookKey + QLatin1String(suffix);
}

ReaderSettings ReaderSettings::load(const QString &bookKey, const QList<ReaderFont> &offered) {
  auto &prefs = SharedPreferencesManager::instance();
  ReaderSettings s;
  s.theme = reader_theme::fromIndex(prefs.getInt(key(bookKey, "-themeMode")).value_or(0));
  // A stored 17.6 loads as 18, and a stored NaN loads as the fallback 18.
  s.fontSize = std::round(clampOr(prefs.getDouble(key(bookKey, "-fontSize")), kMinFontSize, kMaxFontSize, 18));
  s.lineHeight = oneDecimal(clampOr(prefs.getDouble(key(bookKey, "-lineHeight")), kMinLineHeight, kMaxLineHeight, 1.5));
  // A family saved under the full list but absent from `offered` falls back: "zar" loads as "sans"
  // in a sample viewer.
  const QString family = prefs.getString(key(bookKey, "-fontFamily")).value_or(QStringLiteral("sans"));
  const bool known = std::any_of(offered.begin(), offered.end(), [&](const ReaderFont &f) { return f.value == family; });
  s.fontFamily = known ? family : QStringLiteral("sans");
  return s;
}

void ReaderSettings::save(const QString &bookKey) const {
  auto &prefs = SharedPreferencesManager::instance();
  prefs.setInt(key(bookKey, "-themeMode"), static_cast<int>(theme));
  prefs.setDouble(key(bookKey, "-fontSize"), fontSize);
  prefs.setDouble(key(bookKey, "-lineHeight"), lineHeight);
  prefs.setString(key(bookKey, "-fontFamily"), fontFamily);
}

double ReaderSettings::stepFontSize(double size, int direction) {
  // Moves only while strictly inside the bounds: a size at or above the maximum does not grow, but
  // can still shrink.
  if (direction < 0 && size > kMinFontSize) return size - 1;
  if (direction > 0 && size < kMaxFontSize) return size + 1;
  return size;
}

double ReaderSettings::stepLineHeight(double height, int direction) {
  if (direction < 0 && height > kMinLineHeight) return oneDecimal(height - 0.1);
  if (direction > 0 && height < kMaxLineHeight) return oneDecimal(height + 0.1);
  return height;
}

namespace reader_theme {
// Any index above 1 gives sepia; 0 and any negative value give day.
ThemeMode fromIndex(qint64 index) {
  if (index > 1) return ThemeMode::sepia;
  if (index > 0) return ThemeMode::night;
  return ThemeMode::day;
}

QColor background(ThemeMode theme) {
  switch (theme) {
  case ThemeMode::night:
    return QColor(0xFF000000);
  case ThemeMode::sepia:
    return QColor(kSepia);
  case ThemeMode::day:
    break;
  }
  return QColor(0xFFFFFFFF);
}

// Only night uses the caller's colour; day and sepia both get opaque black text.
QColor text(ThemeMode theme, QColor nightText) { return theme == ThemeMode::night ? nightText : QColor(0xFF000000); }
}  // namespace reader_theme

namespace reader_fonts {
const QList<ReaderFont> &fullReaders() {
  static const QList<ReaderFont> list{
      {QStringLiteral("sans"), QStringLiteral("سَنس")},     {QStringLiteral("yekan"), QStringLiteral("یکان")},
      {QStringLiteral("dana"), QStringLiteral("دانا")},     {QStringLiteral("zar"), QStringLiteral("زَر")},
      {QStringLiteral("nazanin"), QStringLiteral("نازنین")}, {QStringLiteral("badr"), QStringLiteral("بَدر")},
      {QStringLiteral("mitra"), QStringLiteral("میترا")}};
  return list;
}

// Offers the first three values of the full list, titled by their values.
const QList<ReaderFont> &sampleViewers() {
  static const QList<ReaderFont> list{{QStringLiteral("sans"), QStringLiteral("sans")},
                                      {QStringLiteral("yekan"), QStringLiteral("yekan")},
                                      {QStringLiteral("dana"), QStringLiteral("dana")}};
  return list;
}
}  // namespace reader_fonts
