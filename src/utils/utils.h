#pragma once
// Small formatting and conversion helpers shared by every screen, and the
// conversions of downloaded books.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

class QWidget;

class Utils {
public:
  // Read by the book markup conversion.
  const QString tableOpenTag = QStringLiteral("<table_view");
  const QString tableCloseTag = QStringLiteral("</table_view");

  // Direction of the current interface locale.
  static bool isAppDirectionRTL();
  // The text led by the interface's direction mark: a plain label lays an
  // amount followed by a Persian unit out in the direction of its first
  // letter, which would put the unit first in a left-to-right interface.
  static QString inInterfaceDirection(const QString &text);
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
  // A number as a Persian or Arabic keyboard types it, read as ASCII:
  // Persian (U+06F0-U+06F9) and Arabic-Indic (U+0660-U+0669) digits become
  // 0-9 and white space is left out; every other character stays.
  static QString asciiDigits(const QString &text);
  // A value of a document map as text: whole numbers without a decimal
  // point, null as empty.
  static QString mapText(const QVariantMap &map, const char *key);
  // "#RRGGBB", "RRGGBB", "#AARRGGBB", "AARRGGBB"; anything else gives an invalid colour.
  static QColor hexToColor(const QString &text);
  // Opens an http(s) address in the system browser. False with a message
  // "Could not launch <text>" when it cannot be opened.
  static bool launchURL(const QString &text, QString *error = nullptr);

  // Book markup of a text-book script chunk to page HTML.
  static QString pageConvert(const QString &text);
  // The same over valid UTF-8 (a script's own bytes), to UTF-8.
  static QByteArray pageConvertUtf8(QByteArrayView text);
  static QString pageConvertTable(const QString &text);

  // Book archives (services/book_archive.cpp). `context` is a widget of the window
  // that shows the notices; it may go away while an operation runs. The
  // archive, book key and document id must be digits (file names are made
  // of them); failures reach the console and, for an import, a notice.
  // Opens a downloaded archive: imports a text book or extracts a PDF or
  // EPUB, records the book and pushes its reader route.
  static QCoro::Task<void> unzipFile(QWidget *context, QString archivePath, int fileType, qint64 bookKey,
                                     QVariantMap map);
  static QCoro::Task<void> unzipFileSample(QWidget *context, QString archivePath, int fileType, qint64 bookKey,
                                           QVariantMap map);
  // Imports a text book's script unless the book is recorded already (then
  // its row is refreshed); false when the import failed.
  static QCoro::Task<bool> insertBookToDB(QWidget *context, QString scriptPath, QString bookKey, QVariantMap map);
  // The same for a sample; `bookKey` is given without the sample suffix.
  static QCoro::Task<bool> insertSampleToDB(QWidget *context, QString scriptPath, QString bookKey,
                                            QVariantMap map);
  // Opens a stored book from its `books` row.
  static QCoro::Task<void> openOfflineBook(QWidget *context, QString documentId, QString bookKey, QVariantMap row);
  // The archive of a document in the data folder; empty when the id is not
  // all digits.
  static QString getSavePath_(const QString &documentId);
  // Push the reader route of the file's kind; false when the file type and
  // the file do not match (nothing is pushed).
  static bool displayBook(const QString &file, int fileType, qint64 bookKey, const QVariantMap &map);
  static bool displaySample(const QString &file, int fileType, qint64 bookKey, const QVariantMap &map);
};
