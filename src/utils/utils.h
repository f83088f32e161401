#pragma once
// Small formatting and conversion helpers shared by every screen, and the
// conversions of downloaded books.
#include <QColor>
#include <QDateTime>
#include <QString>

class QWidget;

class Utils {
public:
  // Read by the book markup conversion.
  const QString tableOpenTag = QStringLiteral("<table_view");
  const QString tableCloseTag = QStringLiteral("</table_view");

  // Direction of the current interface locale.
  static bool isAppDirectionRTL();
  // Groups a text in threes from the right with ",".
  static QString formatMoneyNumber(const QString &text);
  // The file-type badge of a document card (45 x 45, drawn 7 px higher).
  static QWidget *setIconType(int isPdf, int fileType, QWidget *parent = nullptr);
  // Resource path of the badge icon the rules above pick.
  static QString iconPathForType(int isPdf, int fileType);
  // Jalali date and 24-hour time: "1403/07/09 14:05:09".
  static QString getCurrentJalaliDateTime(const QDateTime &now = QDateTime::currentDateTime());
  // International twelve-character mobile number to its national form; other
  // texts come back unchanged.
  static QString phoneNumberFormatter(const QString &text);
  // "#RRGGBB", "RRGGBB", "#AARRGGBB", "AARRGGBB"; anything else gives an invalid colour.
  static QColor hexToColor(const QString &text);
  // Opens an http(s) address in the system browser. False with a message
  // "Could not launch <text>" when it cannot be opened.
  static bool launchURL(const QString &text, QString *error = nullptr);

  // Book markup of a text-book script chunk to page HTML.
  static QString pageConvert(const QString &text);
  static QString pageConvertTable(const QString &text);
};
