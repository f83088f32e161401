// Numbers turned into text read back as the same value and are written in
// their shortest form, wherever the text is made: the JSON text form, the
// document record's text fields and the book row's price and size columns.
#include "book_db_fixture.h"
#include "common/test_registry.h"
#include "core/json.h"
#include "data/models/document_model.h"

#include <QJsonObject>
#include <QTest>
#include <cmath>

class TestNumberText : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void shortestTextEverywhere_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("rate 4.1") << 4.1 << "4.1";
    QTest::newRow("size 2.3") << 2.3 << "2.3";
    QTest::newRow("0.1") << 0.1 << "0.1";
    QTest::newRow("1e21, exponent form") << 1e21 << "1e+21";
    QTest::newRow("just below 1e21, digits") << 1e20 << "100000000000000000000";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integral real") << 3.0 << "3";
    QTest::newRow("many digits") << 12345678.9 << "12345678.9";
    QTest::newRow("small") << 0.000001 << "0.000001";
    QTest::newRow("smaller, exponent form") << 1e-7 << "1e-7";
    QTest::newRow("negative fraction") << -2.5 << "-2.5";
    QTest::newRow("largest exact integer") << 9007199254740993.0 << "9007199254740992";
  }
  void shortestTextEverywhere() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(json::numberText(value), text);
    // The text reads back as the value itself.
    QCOMPARE(text.toDouble(), value);

    // The JSON text form.
    QCOMPARE(json::text(QJsonValue(value)), text);

    // The document record's text fields.
    QJsonObject map{{QStringLiteral("id"), QStringLiteral("5678")},
                    {QStringLiteral("web_id"), QStringLiteral("1234-title")},
                    {QStringLiteral("title"), QStringLiteral("t")},
                    {QStringLiteral("rate"), value},
                    {QStringLiteral("rate_count"), value},
                    {QStringLiteral("digital_price"), value},
                    {QStringLiteral("size"), value}};
    QString error;
    const auto d = DocumentModel::fromJson(map, &error);
    QVERIFY2(d.has_value(), qPrintable(error));
    QCOMPARE(d->rate, text);
    QCOMPARE(d->rateCount, text);

    // The book row's text columns.
    BookDbFixture f;
    QVERIFY(await(f->insertBook2(*d)));
    const DbRow row = *await(f->getBook(QStringLiteral("1234"))).value();
    for (const char *column : {"price", "size", "rate", "num_rate"})
      QCOMPARE(row.value(QLatin1String(column)).toString(), text);
  }
};

LORVENDA_TEST(TestNumberText)
#include "test_number_text.moc"
