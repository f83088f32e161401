/*
 * Tests assorted helpers: money digit grouping, the price rule, phone number rewriting, hex colour
 * parsing, Jalali date text, text direction by language, file-type badges and guarded URL
 * launching. UrlCatcher is set as the QDesktopServices handler for http and https for the whole
 * run. Every launchURL call that gets through therefore lands in its list instead of a browser,
 * and each launch row clears that list first. Most helpers are driven by _data tables that their
 * twin slot fetches.
 */
#include "common/test_registry.h"
#include "core/assets.h"
#include "core/localization.h"
#include "utils/price.h"
#include "utils/utils.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace {
// Stands in for the system browser.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  // Every URL handed to open, in call order.
  QList<QUrl> opened;
public Q_SLOTS:
  // setUrlHandler calls this slot by the name "open", so the two must stay in step.
  void open(const QUrl &url) { opened << url; }
};
}  // namespace

class TestUtils : public QObject {
  Q_OBJECT
  UrlCatcher catcher_;

private Q_SLOTS:
  void initTestCase() {
    // Registered once before any test and unset after all of them.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher_, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher_, "open");
  }
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  }

  void formatMoneyNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one digit") << QStringLiteral("5") << QStringLiteral("5");
    QTest::newRow("three digits") << QStringLiteral("100") << QStringLiteral("100");
    // Commas go in every three characters counted from the right. "1234567" splits as 1 / 234 /
    // 567, and in "-1000" the sign joins the leading group, giving "-1,000".
    QTest::newRow("four digits") << QStringLiteral("1000") << QStringLiteral("1,000");
    QTest::newRow("six digits") << QStringLiteral("250000") << QStringLiteral("250,000");
    QTest::newRow("seven digits") << QStringLiteral("1234567") << QStringLiteral("1,234,567");
    QTest::newRow("every character counts") << QStringLiteral("-1000") << QStringLiteral("-1,000");
  }
  void formatMoneyNumber() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Utils::formatMoneyNumber(text), expected);
  }

  // The one price rule of every card and row (grid, carousel, purchase card,
  // cart rows, favourites, quick search, competitions).
  void priceRule_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<bool>("toman");      // two blanks and "toman" instead of one blank and "unit"
    QTest::addColumn<QString>("price");   // %free and %toman stand for the translated words
    QTest::addColumn<QString>("struck");
    QTest::addColumn<bool>("sound");      // a price the cart may charge
    // A numeric 0 means free, but the string "0" is an ordinary amount. Negative, fractional,
    // non-numeric, missing and null prices give no text and are not sound. A positive whole cover
    // price is struck, even when the digital price is missing, while a cover of 0 or "-0.1"
    // strikes nothing.
    QTest::newRow("number 0 is free") << QByteArray(R"({"digital_price":0,"unit":"T"})") << false << "%free" << "" << true;
    QTest::newRow("text 0 is an amount") << QByteArray(R"({"digital_price":"0","unit":"T"})") << false << "0 T" << "" << true;
    QTest::newRow("amount and unit") << QByteArray(R"({"digital_price":25000,"unit":"T"})") << false << "25,000 T" << "" << true;
    QTest::newRow("amount as text") << QByteArray(R"({"digital_price":"25000","unit":"T"})") << false << "25,000 T" << "" << true;
    QTest::newRow("no unit, no trailing blank") << QByteArray(R"({"digital_price":1500})") << false << "1,500" << "" << true;
    QTest::newRow("toman") << QByteArray(R"({"digital_price":125000,"cover_price":140000,"unit":"T"})") << true
                           << "125,000  %toman" << "140,000  %toman" << true;
    QTest::newRow("negative shows no price") << QByteArray(R"({"digital_price":-1500000,"unit":"T"})") << false << "" << "" << false;
    QTest::newRow("non-numeric") << QByteArray(R"({"digital_price":"abc","unit":"T"})") << false << "" << "" << false;
    QTest::newRow("a fraction") << QByteArray(R"({"digital_price":1500.5,"unit":"T"})") << false << "" << "" << false;
    QTest::newRow("missing") << QByteArray(R"({"unit":"T"})") << false << "" << "" << false;
    QTest::newRow("null") << QByteArray(R"({"digital_price":null,"unit":"T"})") << false << "" << "" << false;
    QTest::newRow("cover 0 strikes nothing, frees nothing") << QByteArray(R"({"digital_price":25000,"cover_price":0,"unit":"T"})")
                                                             << false << "25,000 T" << "" << true;
    QTest::newRow("cover text 0") << QByteArray(R"({"digital_price":"25000","cover_price":"0","unit":"T"})") << false
                                  << "25,000 T" << "" << true;
    QTest::newRow("cover above digital") << QByteArray(R"({"digital_price":15000,"cover_price":20000,"unit":"T"})") << false
                                         << "15,000 T" << "20,000 T" << true;
    QTest::newRow("cover text -0.1") << QByteArray(R"({"digital_price":15000,"cover_price":"-0.1","unit":"T"})") << false
                                       << "15,000 T" << "" << true;
    QTest::newRow("cover without a price") << QByteArray(R"({"cover_price":20000,"unit":"T"})") << false << "" << "20,000 T" << false;
  }
  void priceRule() {
    QFETCH(QByteArray, doc);
    QFETCH(bool, toman);
    QFETCH(QString, price);
    QFETCH(QString, struck);
    QFETCH(bool, sound);
    // Swaps the placeholders for the translated words, so the rows themselves stay free of any
    // language.
    for (QString *text : {&price, &struck})
      text->replace(QStringLiteral("%free"), loc::t("free")).replace(QStringLiteral("%toman"), loc::t("toman"));
    // The same JSON is run through the rule with either suffix style, chosen by the row.
    const price::Texts t = price::of(QJsonDocument::fromJson(doc).object(), toman ? price::Suffix::Toman : price::Suffix::Unit);
    QCOMPARE(t.price, price);
    QCOMPARE(t.struck, struck);
    QCOMPARE(t.sound, sound);
    // free is set exactly when the price text is the translated word for free.
    QCOMPARE(t.free, price == loc::t("free"));
    // price::amount on its own must agree with sound: it yields a value just for the prices the
    // cart may charge.
    QCOMPARE(price::amount(QJsonDocument::fromJson(doc).object().value(QStringLiteral("digital_price"))).has_value(), sound);
  }

  void phoneNumberFormatter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only a 12-character string of ASCII digits is rewritten: its first two digits, whatever they
    // are, become one 0, so "989121234567" gives "09121234567". Other lengths, a leading "+",
    // letters or Persian digits come back unchanged.
    QTest::newRow("international") << QStringLiteral("989121234567") << QStringLiteral("09121234567");
    QTest::newRow("other country code") << QStringLiteral("449121234567") << QStringLiteral("09121234567");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("too short") << QStringLiteral("09121234") << QStringLiteral("09121234");
    QTest::newRow("national form already") << QStringLiteral("09121234567") << QStringLiteral("09121234567");
    QTest::newRow("plus sign") << QStringLiteral("+989121234567") << QStringLiteral("+989121234567");
    QTest::newRow("too long") << QStringLiteral("9891212345678") << QStringLiteral("9891212345678");
    QTest::newRow("letters") << QStringLiteral("98912abc4567") << QStringLiteral("98912abc4567");
    QTest::newRow("persian digits") << QStringLiteral("۹۸۹۱۲۱۲۳۴۵۶۷") << QStringLiteral("۹۸۹۱۲۱۲۳۴۵۶۷");
  }
  void phoneNumberFormatter() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Utils::phoneNumberFormatter(text), expected);
  }

  void hexToColor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("argb");
    // Six hex digits, with an optional leading "#", give an opaque colour with alpha 0xFF. Eight
    // digits are read alpha first, so "#80448AFF" has alpha 0x80. Other lengths, non-hex
    // characters, a "0x" prefix, a blank, a sign or non-ASCII digits give an invalid colour.
    QTest::newRow("brand with #") << QStringLiteral("#009883") << true << 0xFF009883u;
    QTest::newRow("brand without #") << QStringLiteral("009883") << true << 0xFF009883u;
    QTest::newRow("upper case") << QStringLiteral("#F44336") << true << 0xFFF44336u;
    QTest::newRow("8 digits with #") << QStringLiteral("#80448AFF") << true << 0x80448AFFu;
    QTest::newRow("8 digits without #") << QStringLiteral("5A000000") << true << 0x5A000000u;
    QTest::newRow("empty") << QString() << false << 0u;
    QTest::newRow("only #") << QStringLiteral("#") << false << 0u;
    QTest::newRow("not hex") << QStringLiteral("#zz9883") << false << 0u;
    QTest::newRow("five digits") << QStringLiteral("#12345") << false << 0u;
    QTest::newRow("seven digits") << QStringLiteral("0098830") << false << 0u;
    QTest::newRow("nine digits") << QStringLiteral("#FF0098830") << false << 0u;
    QTest::newRow("0x prefix") << QStringLiteral("0x009883") << false << 0u;
    QTest::newRow("# in the middle") << QStringLiteral("ab#cdef") << false << 0u;
    QTest::newRow("leading blank") << QStringLiteral(" 009883") << false << 0u;
    QTest::newRow("sign") << QStringLiteral("#-12345") << false << 0u;
    QTest::newRow("persian digits") << QStringLiteral("#۰۰۹۸۸۳") << false << 0u;
  }
  void hexToColor() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(uint, argb);
    const QColor c = Utils::hexToColor(text);
    QCOMPARE(c.isValid(), valid);
    // rgba() packs the colour as 0xAARRGGBB, the same layout as the column.
    if (valid) QCOMPARE(c.rgba(), argb);
  }

  void jalaliDateTime_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    // Rows cross the new year boundary from both sides and include the thirtieth day of the last
    // month in a leap year. The clock part is zero-padded as HH:mm:ss.
    QTest::newRow("last day of 1402") << QDateTime(QDate(2024, 3, 19), QTime(23, 59, 59))
                                      << QStringLiteral("1402/12/29 23:59:59");
    QTest::newRow("nowruz 1403") << QDateTime(QDate(2024, 3, 20), QTime(0, 0, 0))
                                 << QStringLiteral("1403/01/01 00:00:00");
    QTest::newRow("autumn, afternoon") << QDateTime(QDate(2024, 9, 30), QTime(14, 5, 9))
                                       << QStringLiteral("1403/07/09 14:05:09");
    QTest::newRow("leap day esfand 30") << QDateTime(QDate(2025, 3, 20), QTime(12, 0, 0))
                                        << QStringLiteral("1403/12/30 12:00:00");
    QTest::newRow("nowruz 1404, morning") << QDateTime(QDate(2025, 3, 21), QTime(8, 7, 6))
                                          << QStringLiteral("1404/01/01 08:07:06");
  }
  void jalaliDateTime() {
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    // The time is passed in, so the result never depends on the real clock.
    QCOMPARE(Utils::getCurrentJalaliDateTime(now), expected);
  }

  void direction_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("rtl");
    // Every supported locale gets a row, and only these three names are expected to be
    // right-to-left.
    const QSet<QString> rtl{QStringLiteral("fa_IR"), QStringLiteral("ar_AR"), QStringLiteral("ur_UR")};
    for (const AppLocale &l : Localization::supportedLocales())
      QTest::newRow(qPrintable(l.name())) << l.language << rtl.contains(l.name());
    // Codes outside the supported list are checked too: the old Hebrew code and an upper-case "FA"
    // both count as right-to-left, so letter case is ignored.
    QTest::newRow("hebrew by its old code") << QStringLiteral("iw") << true;
    QTest::newRow("upper case") << QStringLiteral("FA") << true;
  }
  void direction() {
    QFETCH(QString, language);
    QFETCH(bool, rtl);
    QCOMPARE(Localization::isRtlLanguage(language), rtl);
  }
  void directionFollowsTheCurrentLocale() {
    // The app-wide direction must follow the language of the current locale.
    QCOMPARE(Utils::isAppDirectionRTL(), Localization::isRtlLanguage(Localization::instance().locale().language));
  }

  void fileTypeBadge_data() {
    QTest::addColumn<int>("isPdf");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("fitHeight");
    const QString pdf = QString::fromLatin1(assets::pdfIcon);
    const QString epub = QString::fromLatin1(assets::epubIcon);
    const QString text = QString::fromLatin1(assets::textIcon);
    // is_pdf equal to 1 forces the PDF icon. Otherwise file type 2 is PDF, 3 is EPUB, and any
    // other type, 0 included, falls back to the text icon. The badge fits by height for every PDF
    // chosen by the flag and for the text icon, and not for PDF-by-type or EPUB.
    QTest::newRow("is_pdf wins over epub") << 1 << 3 << pdf << true;
    QTest::newRow("is_pdf with text type") << 1 << 1 << pdf << true;
    QTest::newRow("pdf by type") << 0 << 2 << pdf << false;
    QTest::newRow("epub") << 0 << 3 << epub << false;
    QTest::newRow("text") << 0 << 1 << text << true;
    QTest::newRow("unknown type") << 0 << 0 << text << true;
    QTest::newRow("is_pdf other than 1") << 2 << 3 << epub << false;
  }
  void fileTypeBadge() {
    QFETCH(int, isPdf);
    QFETCH(int, fileType);
    QFETCH(QString, icon);
    QFETCH(bool, fitHeight);
    QCOMPARE(Utils::iconPathForType(isPdf, fileType), icon);
    // Built with no parent here, so the unique_ptr owns the badge and deletes it.
    std::unique_ptr<QWidget> badge(Utils::setIconType(isPdf, fileType));
    QCOMPARE(badge->property("iconPath").toString(), icon);
    QCOMPARE(badge->property("fitHeight").toBool(), fitHeight);
    QCOMPARE(badge->size(), QSize(45, 45));
    // The chosen path must name a file that exists.
    QVERIFY(QFile::exists(icon));
  }
  // The badge is drawn 7 pixels above the place the layout gives it: placed at (20,20), shown at
  // (20,13). A later layout after a resize must keep that single lift instead of adding another 7.
  void fileTypeBadgeSitsSevenPixelsHigher() {
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(20, 20, 20, 20);
    QWidget *badge = Utils::setIconType(0, 3, &host);
    column->addWidget(badge, 0, Qt::AlignTop | Qt::AlignLeft);  // its place: (20, 20)
    host.resize(200, 200);
    host.show();
    // Positions are read only after the window is exposed and the layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(badge->pos(), QPoint(20, 13));
    host.resize(300, 300);  // a new layout keeps the lift, without adding to it
    QTRY_COMPARE(host.size(), QSize(300, 300));
    // Lets pending layout work finish before the second position check.
    QCoreApplication::processEvents();
    QCOMPARE(badge->pos(), QPoint(20, 13));
  }

  void launchURL_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opened");
    // Only well-formed http or https URLs with a host reach QDesktopServices. On success the error
    // text is left untouched; on failure it becomes "Could not launch " followed by the text.
    QTest::newRow("https") << QStringLiteral("https://example.org/app/lorvenda.zip") << true;
    QTest::newRow("http") << QStringLiteral("http://example.org/") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://example.org/x") << false;
    QTest::newRow("no host") << QStringLiteral("https://") << false;
    QTest::newRow("relative") << QStringLiteral("/v1/settings") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank inside") << QStringLiteral("https://exa mple.org/") << false;
  }
  void launchURL() {
    QFETCH(QString, text);
    QFETCH(bool, opened);
    catcher_.opened.clear();
    QString error = QStringLiteral("unchanged");
    QCOMPARE(Utils::launchURL(text, &error), opened);
    // A URL that is let through gives exactly one handler call, and a refused URL never reaches
    // the handler.
    QCOMPARE(catcher_.opened.size(), opened ? 1 : 0);
    if (opened) {
      QCOMPARE(catcher_.opened.first(), QUrl(text));
      QCOMPARE(error, QStringLiteral("unchanged"));
    } else {
      QCOMPARE(error, QStringLiteral("Could not launch ") + text);
    }
  }
};

LORVENDA_TEST(TestUtils)
#include "test_utils.moc"
