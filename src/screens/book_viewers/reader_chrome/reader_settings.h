#pragma once
// The four display settings a text or EPUB reader keeps per book key (page
// theme, font family, font size, line height) in the preference store, and
// the page colours a theme gives.
#include <QColor>
#include <QList>
#include <QString>

enum class ThemeMode { day = 0, night = 1, sepia = 2 };

// One font a reader offers: the stored value and the title its list shows.
struct ReaderFont {
  QString value;
  QString title;
};

struct ReaderSettings {
  ThemeMode theme = ThemeMode::day;
  QString fontFamily = QStringLiteral("sans");
  double fontSize = 18;
  double lineHeight = 1.5;

  static constexpr double kMinFontSize = 10;
  static constexpr double kMaxFontSize = 32;
  static constexpr double kMinLineHeight = 1.0;
  static constexpr double kMaxLineHeight = 4.0;

  // "<book key>-themeMode", "-fontSize", "-lineHeight", "-fontFamily".
  static QString key(const QString &bookKey, const char *suffix);
  // The stored settings of a book; an absent entry gives its default (day,
  // "sans", 18, 1.5). Values no reader writes (out of range, another type, a
  // family not offered) read as the nearest allowed value or the default.
  static ReaderSettings load(const QString &bookKey, const QList<ReaderFont> &offered);
  // Writes all four entries.
  void save(const QString &bookKey) const;

  // One step of the settings sheet; the line height keeps one decimal.
  static double stepFontSize(double size, int direction);
  static double stepLineHeight(double height, int direction);

  bool operator==(const ReaderSettings &) const = default;
};

namespace reader_theme {
// The index as `_applyTheme` reads it: above 1 sepia, above 0 night, else day.
ThemeMode fromIndex(qint64 index);
QColor background(ThemeMode theme);
// The night text colour differs between readers; day and sepia are black.
QColor text(ThemeMode theme, QColor nightText);

inline constexpr unsigned int kNightTextTextReader = 0xFF8F7F5E;
inline constexpr unsigned int kNightTextWhite = 0xFFFFFFFF;
inline constexpr unsigned int kSepia = 0xFFF5E6C4;
inline constexpr unsigned int kBrand = 0xFF009883;
}  // namespace reader_theme

namespace reader_fonts {
// The seven families of the full readers, titled in Persian.
const QList<ReaderFont> &fullReaders();
// The three of the sample viewers, titled by their value.
const QList<ReaderFont> &sampleViewers();
}  // namespace reader_fonts
