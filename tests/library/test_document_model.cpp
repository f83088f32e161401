/*
 * Tests DocumentModel's two readers of a document's JSON map. fromJson is the strict reading: it
 * fails as a whole and names the offending key path in its error. fromImportMap is the lenient
 * reading: it needs only id, web_id and title, and falls back to a default for anything missing or
 * of another kind. Each test builds a map, either the three required keys alone or kFull with one
 * key replaced or removed. It reads the map, then compares toJson output or fields, while
 * carries() reports which paths were really taken from the map rather than defaulted.
 */
#include "common/test_registry.h"
#include "data/models/document_model.h"

#include <QJsonDocument>
#include <QTest>

#include <array>

namespace {
// Gives an empty object when the text is not valid JSON or its top level is not an object, so a
// malformed fixture shows up as a failed reading rather than a crash.
QJsonObject parse(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }
QJsonValue parseValue(const QString &text) {
  // Wrapping the text in brackets lets a bare scalar such as 5, "12.5" or null be parsed like an
  // object or array; at(0) then takes the one element back out.
  return QJsonDocument::fromJson("[" + text.toUtf8() + "]").array().at(0);
}

// A document map with every key the record reads.
const char *const kFull = R"({
  "id": "5678", "web_id": "1234-title", "title": "عنوان", "cover_price": 30000, "digital_price": 25000.5,
  "unit": "تومان", "description": "شرح", "contents": "فهرست", "summary": "خلاصه", "printed_edition": "چاپی",
  "publish_date": "1402", "digital_publish_date": 1700000000, "publish_date_fa": "۱۴۰۲", "page": 320,
  "size": 2.5, "is_pdf": 0, "file_type": 1, "rate_count": 12, "rate": 4.5, "isbn": "978", "nbn": "n",
  "lcc": "l", "ddc": "d", "video": "", "is_bought": false, "has_sample": true, "image": "y.jpg",
  "publisher": {"id": "1", "web_id": "pub", "documents_link": "/p", "title": "ناشر", "color": "#fff", "logo": null},
  "producer": {"id": "2", "web_id": "prod", "documents_link": "/d", "title": "تولید", "doc_type": 1, "native": null,
               "parent_id": "0", "logo": "l.png"},
  "type": {"id": "7", "title": "کتاب", "web_id": "book"},
  "language": {"id": "3", "web_id": "fa", "title": "فارسی", "lang_title": "فارسی", "short": "fa",
               "direction": "rtl", "image": "fa.png"},
  "discount": 10,
  "authors": {"data": [{"id": "4", "web_id": "a", "documents_link": "/a", "title": "نویسنده", "logo": ""}]},
  "translaters": {"data": [{"id": "5", "web_id": "t", "documents_link": "/t", "title": "مترجم", "logo": null}]},
  "comments": {"data": [{"id": 1, "body": "خوب"}], "meta": {"pagination": {"total": 1, "count": 1, "per_page": 10,
               "current_page": 1, "total_pages": 1, "links": {"next": "u"}}}},
  "categories": {"data": [{"id": "8", "web_id": "c", "parent": 0, "title": "رمان", "icon": null}]},
  "tags": {"data": [{"id": "9", "web_id": "g", "title": "برچسب"}]},
  "add_to_library_date": 1700000001
})";

// Starts from the full map so that only the one key under test can make the strict reading fail;
// an Undefined value means the key is removed rather than set.
QJsonObject fullWith(const QString &key, const QJsonValue &value) {
  QJsonObject o = parse(QString::fromUtf8(kFull));
  if (value.isUndefined()) o.remove(key);
  else o.insert(key, value);
  return o;
}
}  // namespace

// QtTest's data-driven pairs: each name_data slot fills a table and the matching slot runs once
// per row, taking its columns with QFETCH.
class TestDocumentModel : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The offline list's map: every other key takes its default.
  void defaults_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");  // JSON of the value toJson writes
    // Text-form keys default to the four-character text "null", not JSON null, while page, size
    // and add_to_library_date default to 1 and is_bought to true.
    const QList<std::pair<const char *, const char *>> rows = {
        {"cover_price", "0"},
        {"digital_price", "0"},
        {"unit", R"("")"},
        {"summary", R"("")"},
        {"digital_publish_date", R"("null")"},
        {"publish_date_fa", R"("null")"},
        {"rate", R"("null")"},
        {"rate_count", R"("null")"},
        {"page", "1"},
        {"size", "1"},
        {"add_to_library_date", "1"},
        {"is_pdf", "0"},
        {"file_type", "0"},
        {"is_bought", "true"},
        {"has_sample", "false"},
        {"discount", "0"},
        {"publisher", R"({"id":"","web_id":"","documents_link":"","title":"","color":"","logo":""})"},
        {"producer", R"({"id":"","web_id":"","documents_link":"","title":"","doc_type":0,"native":0,
                         "parent_id":"0","logo":""})"},
        {"type", R"({"id":"","title":"","web_id":""})"},
        {"language", R"({"id":"","web_id":"","title":"","lang_title":"","short":"","direction":"","image":""})"},
        {"authors", R"({"data":[]})"},
        {"translaters", R"({"data":[]})"},
        {"categories", R"({"data":[]})"},
        {"tags", R"({"data":[]})"},
        {"comments", R"({"data":[],"meta":null})"},
    };
    // Each row is named by its key, which is unique in this table.
    for (const auto &[key, expected] : rows) QTest::newRow(key) << QString::fromLatin1(key) << QString::fromLatin1(expected);
  }
  // Reads the same three-key map both strictly and on the import path, so both readers must
  // produce identical defaults for every key in the table.
  void defaults() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Only the three keys both readers require; every other key is left to its default.
    const QJsonObject map = parse(QStringLiteral(R"({"id": "9", "web_id": "77-x", "title": "t"})"));
    for (bool lenient : {false, true}) {
      QString error;
      const auto d = lenient ? DocumentModel::fromImportMap(map, &error) : DocumentModel::fromJson(map, &error);
      QVERIFY2(d.has_value(), qPrintable(error));
      // QJsonValue comparison is kind-sensitive, so a default of 1 written as the text "1" would
      // fail here.
      QCOMPARE(d->toJson().value(key), parseValue(expected));
    }
  }

  // A JSON null counts as absent: each nulled key takes the default listed in defaults_data, and
  // the strict reading still succeeds.
  void nullTakesTheDefault() {
    QJsonObject map = parse(QStringLiteral(R"({"id": "9", "web_id": "77-x", "title": "t", "page": null,
        "rate": null, "publisher": null, "authors": null, "is_bought": null})"));
    const auto d = DocumentModel::fromJson(map);
    QVERIFY(d.has_value());
    QCOMPARE(d->page, qint64(1));
    QCOMPARE(d->rate, QStringLiteral("null"));
    QCOMPARE(d->publisher.title, QString());
    QVERIFY(d->authors.isEmpty());
    QVERIFY(d->isBought);
    // A null publisher is not recorded as carried, so carries() tells a defaulted field from one
    // read from the map.
    QVERIFY(!d->carries(QStringLiteral("publisher/title")));
  }

  // The strict reading must accept every key of kFull, and toJson must reproduce the map except
  // for the three text-form keys.
  void fullMapRoundTrip() {
    const QJsonObject full = parse(QString::fromUtf8(kFull));
    QString error;
    const auto d = DocumentModel::fromJson(full, &error);
    QVERIFY2(d.has_value(), qPrintable(error));
    // web_id "1234-title" yields the key "1234", the part before the dash.
    QCOMPARE(d->bookKey(), QStringLiteral("1234"));
    QCOMPARE(d->digitalPrice, 25000.5);
    QCOMPARE(d->digitalPublishDate, QStringLiteral("1700000000"));
    QCOMPARE(d->rate, QStringLiteral("4.5"));
    QCOMPARE(d->rateCount, QStringLiteral("12"));
    // "native": null in the map becomes an empty optional rather than a default value.
    QVERIFY(!d->producer.native.has_value());
    QCOMPARE(d->language.shortCode, QStringLiteral("fa"));
    QCOMPARE(d->comments.meta->pagination.links.value("next").toString(), QStringLiteral("u"));
    // Text-form keys come back as text; everything else as it arrived.
    QJsonObject expected = full;
    // The number 1700000000 is stored and written back as the text "1700000000"; rate_count 12 and
    // rate 4.5 are converted the same way.
    expected.insert(QStringLiteral("digital_publish_date"), QStringLiteral("1700000000"));
    expected.insert(QStringLiteral("rate_count"), QStringLiteral("12"));
    expected.insert(QStringLiteral("rate"), QStringLiteral("4.5"));
    QCOMPARE(d->toJson(), expected);
    // A second pass through fromJson must be stable; the -> on the optional relies on that reading
    // succeeding.
    QCOMPARE(DocumentModel::fromJson(d->toJson())->toJson(), expected);
  }

  // Each record read from a value of the document map, strictly and on the
  // import path, and written back.
  void recordReadings_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");    // JSON
    QTest::addColumn<QString>("strict");   // JSON toJson writes; empty: the strict reading fails
    QTest::addColumn<QString>("lenient");  // the same on the import path
    // Sample rows: strictly, publisher color 5 fails, but on import it is written as null. A
    // publisher without color or logo passes strictly with both written as null. Category parent "
    // 3 " trims to 3, while 2.5 falls back to 0. Comments total "4" becomes 4, per_page 10.5
    // becomes 0, and missing links become {}.
    const QList<std::array<const char *, 4>> rows = {
        {"publisher", R"({"id":"1","web_id":"p","documents_link":"/p","title":"t","color":5,"logo":"l"})", "",
         R"({"id":"1","web_id":"p","documents_link":"/p","title":"t","color":null,"logo":"l"})"},
        {"publisher", R"({"id":"1","web_id":"p","documents_link":"/p","title":"t"})",
         R"({"id":"1","web_id":"p","documents_link":"/p","title":"t","color":null,"logo":null})",
         R"({"id":"1","web_id":"p","documents_link":"/p","title":"t","color":null,"logo":null})"},
        // A producer read from a map starts from nothing, not from the empty producer.
        {"producer", R"({"id":"2","web_id":"d","documents_link":"/d","title":"t"})",
         R"({"id":"2","web_id":"d","documents_link":"/d","title":"t","doc_type":null,"native":null,
             "parent_id":"null","logo":null})",
         R"({"id":"2","web_id":"d","documents_link":"/d","title":"t","doc_type":null,"native":null,
             "parent_id":"null","logo":null})"},
        {"producer", R"({"id":"2","web_id":"d","documents_link":"/d","title":"t","doc_type":3,"parent_id":[1, 2]})",
         R"({"id":"2","web_id":"d","documents_link":"/d","title":"t","doc_type":3,"native":null,
             "parent_id":"[1,2]","logo":null})",
         R"({"id":"2","web_id":"d","documents_link":"/d","title":"t","doc_type":3,"native":null,
             "parent_id":"[1,2]","logo":null})"},
        {"producer", R"({"id":"2","web_id":"d","documents_link":"/d","title":"t","doc_type":"1","native":2.5,
                        "parent_id":7,"logo":"l"})",
         "",
         R"({"id":"2","web_id":"d","documents_link":"/d","title":"t","doc_type":null,"native":null,
             "parent_id":"7","logo":"l"})"},
        {"type", R"({"id":7,"title":"k","web_id":"b"})", "", R"({"id":"","title":"k","web_id":"b"})"},
        {"language", R"({"title":"f","short":"fa"})", "",
         R"({"id":"","web_id":"","title":"f","lang_title":"","short":"fa","direction":"","image":""})"},
        {"authors",
         R"({"data":[{"title":"A","logo":null},5,{"id":"4","web_id":"a","documents_link":"/a","title":"B","logo":"x"}]})",
         "",
         R"({"data":[{"id":"","web_id":"","documents_link":"","title":"A","logo":""},
                     {"id":"4","web_id":"a","documents_link":"/a","title":"B","logo":"x"}]})"},
        {"translaters", R"({"data":[{"id":"5","web_id":"t","documents_link":"/t","title":"T","logo":3}]})", "",
         R"({"data":[{"id":"5","web_id":"t","documents_link":"/t","title":"T","logo":null}]})"},
        {"translaters", R"({"data":[{"id":"5","web_id":"t","documents_link":"/t","title":"T"}]})",
         R"({"data":[{"id":"5","web_id":"t","documents_link":"/t","title":"T","logo":null}]})",
         R"({"data":[{"id":"5","web_id":"t","documents_link":"/t","title":"T","logo":null}]})"},
        {"categories",
         R"({"data":[{"id":"8","web_id":"c","parent":" 3 ","title":"r","icon":"i"},
                     {"id":"9","web_id":"d","parent":2.5,"title":"s"}]})",
         "",
         R"({"data":[{"id":"8","web_id":"c","parent":3,"title":"r","icon":"i"},
                     {"id":"9","web_id":"d","parent":0,"title":"s","icon":null}]})"},
        {"tags", R"({"data":[{"id":"9","web_id":"g","title":"x"},{"id":1}]})", "",
         R"({"data":[{"id":"9","web_id":"g","title":"x"},{"id":"","web_id":"","title":""}]})"},
        {"tags", "[]", "", R"({"data":[]})"},
        {"comments",
         R"({"data":[{"x":1}],"meta":{"pagination":{"total":"4","count":1,"per_page":10.5,"current_page":1,
                                                    "total_pages":1}}})",
         "",
         R"({"data":[{"x":1}],"meta":{"pagination":{"total":4,"count":1,"per_page":0,"current_page":1,
                                                   "total_pages":1,"links":{}}}})"},
        {"comments", R"({"data":"x","meta":{"pagination":5}})", "",
         R"({"data":[],"meta":{"pagination":{"total":0,"count":0,"per_page":0,"current_page":0,"total_pages":0,
                                             "links":{}}}})"},
        {"comments", R"({"data":[],"meta":[]})", "", R"({"data":[],"meta":null})"},
        {"comments", R"({"data":[],"meta":null})", R"({"data":[],"meta":null})", R"({"data":[],"meta":null})"},
        // The document's own keys.
        {"rate", "[1, [2, 3]]", R"("[1,[2,3]]")", R"("[1,[2,3]]")"},
        {"digital_publish_date", "{}", R"("{}")", R"("{}")"},
        {"rate_count", "true", R"("true")", R"("true")"},
        {"publish_date_fa", R"("")", R"("")", R"("")"},
        {"page", R"(" 12 ")", "", "12"},
        {"page", R"("12.5")", "", "1"},
        {"add_to_library_date", "1.5", "", "1"},
        {"size", R"(" 2.5 ")", "", "2.5"},
        {"discount", "[]", "", "0"},
        {"is_bought", R"(" FALSE ")", "", "false"},
        {"is_bought", R"("yes")", "", "true"},
        {"has_sample", "2", "", "true"},
        {"unit", "5", "", R"("")"},
        {"image", "null", R"("")", R"("")"},
    };
    // Keys repeat across rows, so the row index is added to keep row names distinct.
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const auto &[key, value, strict, lenient] = rows.at(i);
      QTest::addRow("%s %d", key, int(i)) << QString::fromLatin1(key) << QString::fromLatin1(value)
                                          << QString::fromLatin1(strict) << QString::fromLatin1(lenient);
    }
  }
  // For one key, checks the strict outcome, then the import outcome, then that the import output
  // survives a strict re-read unchanged.
  void recordReadings() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, strict);
    QFETCH(QString, lenient);
    // The three required keys make sure that any strict failure comes from the key under test.
    QJsonObject map = parse(QStringLiteral(R"({"id": "9", "web_id": "77-x", "title": "t"})"));
    map.insert(key, parseValue(value));
    QString error;
    const auto strictRecord = DocumentModel::fromJson(map, &error);
    // An empty strict column means the strict reading must fail.
    QCOMPARE(strictRecord.has_value(), !strict.isEmpty());
    if (strictRecord) QCOMPARE(strictRecord->toJson().value(key), parseValue(strict));
    else QVERIFY2(error.contains(QLatin1Char('"') + key), qPrintable(error));
    // The same error string is reused; its content is only checked when the import reading fails.
    const auto lenientRecord = DocumentModel::fromImportMap(map, &error);
    QVERIFY2(lenientRecord.has_value(), qPrintable(error));
    QCOMPARE(lenientRecord->toJson().value(key), parseValue(lenient));
    // What is written reads back strictly as the same record.
    const auto again = DocumentModel::fromJson(lenientRecord->toJson(), &error);
    QVERIFY2(again.has_value(), qPrintable(error));
    QCOMPARE(again->toJson(), lenientRecord->toJson());
  }

  // The key is the text before the first dash, trimmed: " 1234 -x" gives "1234". With no dash the
  // whole id is the key, and an empty id gives an empty key.
  void bookKey_data() {
    QTest::addColumn<QString>("webId");
    QTest::addColumn<QString>("key");
    QTest::newRow("number and title") << "1234-some-title" << "1234";
    QTest::newRow("number only") << "1234" << "1234";
    QTest::newRow("blanks around") << " 1234 -x" << "1234";
    QTest::newRow("empty") << "" << "";
  }
  void bookKey() {
    QFETCH(QString, webId);
    QFETCH(QString, key);
    // A default-constructed record with only webId set, so the result depends on webId alone.
    DocumentModel d;
    d.webId = webId;
    QCOMPARE(d.bookKey(), key);
  }

  // The strict reading fails as a whole on a missing required key or a value of another kind.
  void strictFailures_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");  // JSON; empty: the key removed
    QTest::addColumn<QString>("path");   // named in the error
    // Paths join keys with slashes and write list positions as numbers, as in
    // "authors/data/0/logo" and "tags/data/0".
    QTest::newRow("id missing") << "id" << "" << "id";
    QTest::newRow("title as number") << "title" << "5" << "title";
    QTest::newRow("price as text") << "digital_price" << R"("25000")" << "digital_price";
    // page must be an integer strictly; 2.5 is rejected even though it is a number.
    QTest::newRow("page as real") << "page" << "2.5" << "page";
    QTest::newRow("is_bought as number") << "is_bought" << "1" << "is_bought";
    QTest::newRow("author without logo")
        << "authors" << R"({"data":[{"id":"4","web_id":"a","documents_link":"/a","title":"x"}]})"
        << "authors/data/0/logo";
    QTest::newRow("language without image")
        << "language"
        << R"({"id":"3","web_id":"fa","title":"f","lang_title":"f","short":"fa","direction":"rtl"})"
        << "language/image";
    // A list record without "data" is named at the list key itself, not at "tags/data".
    QTest::newRow("list without data") << "tags" << R"({"items":[]})" << "tags";
    QTest::newRow("list item not an object") << "tags" << R"({"data":["x"]})" << "tags/data/0";
    // A publisher with only title and web_id fails at its first required key not present, id.
    QTest::newRow("thin publisher") << "publisher" << R"({"title":"p","web_id":"p"})" << "publisher/id";
    QTest::newRow("publisher as text") << "publisher" << R"("p")" << "publisher";
    QTest::newRow("comments without data") << "comments" << R"({"meta":null})" << "comments/data";
    QTest::newRow("pagination missing") << "comments" << R"({"data":[],"meta":{}})"
                                        << "comments/meta/pagination";
    // Strictly a category parent must be a number; the text "0" fails, although the import path
    // would read " 3 " as 3.
    QTest::newRow("category parent as text")
        << "categories" << R"({"data":[{"id":"8","web_id":"c","parent":"0","title":"r"}]})"
        << "categories/data/0/parent";
  }
  void strictFailures() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, path);
    // An empty value column removes the key through fullWith's Undefined convention.
    const QJsonObject map = fullWith(key, value.isEmpty() ? QJsonValue(QJsonValue::Undefined) : parseValue(value));
    QString error;
    QVERIFY(!DocumentModel::fromJson(map, &error).has_value());
    // Quotes on both sides make the match exact, so "tags" would not pass for an error that names
    // "tags/data/0".
    QVERIFY2(error.contains(QLatin1Char('"') + path + QLatin1Char('"')), qPrintable(error));
  }

  // The import path: only "id", "web_id" and "title" are required.
  void importMap_data() {
    // The carried and notCarried columns list slash paths that carries() must report as read or as
    // defaulted.
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<QStringList>("carried");
    QTest::addColumn<QStringList>("notCarried");
    // Partial sub-objects are carried key by key: publisher/title is read while publisher/id is
    // not. The text "12000" still counts as a carried digital_price.
    QTest::newRow("library summary")
        << R"({"id": "5", "web_id": "12-x", "title": "t", "publisher": {"title": "P", "web_id": "p"},
               "authors": {"data": [{"title": "A"}]}, "digital_price": "12000", "rate": 4.5,
               "language": {"title": "فارسی"}, "file_type": 1})"
        << true << QStringList{"publisher/title", "authors", "digital_price", "rate", "language/title", "file_type"}
        << QStringList{"publisher/id", "language/short", "size", "summary", "producer/title"};
    // A numeric id is accepted and converted. A size of "big", a publisher given as text and tags
    // without "data" each fall back and are not carried.
    QTest::newRow("values of other kinds fall back")
        << R"({"id": 5, "web_id": "12-x", "title": "t", "size": "big", "publisher": "p", "tags": {"x": 1}})"
        << true << QStringList{"id", "web_id", "title"} << QStringList{"size", "publisher", "tags"};
    // A required key that is missing, null or an object makes even the import reading fail.
    QTest::newRow("title missing") << R"({"id": "5", "web_id": "12-x"})" << false << QStringList{}
                                   << QStringList{};
    QTest::newRow("web_id null") << R"({"id": "5", "web_id": null, "title": "t"})" << false << QStringList{}
                                 << QStringList{};
    QTest::newRow("id an object") << R"({"id": {}, "web_id": "1", "title": "t"})" << false << QStringList{}
                                  << QStringList{};
  }
  void importMap() {
    QFETCH(QString, map);
    QFETCH(bool, converts);
    QFETCH(QStringList, carried);
    QFETCH(QStringList, notCarried);
    QString error;
    const auto d = DocumentModel::fromImportMap(parse(map), &error);
    QCOMPARE(d.has_value(), converts);
    // A failed conversion must explain itself; carries() is not checked because there is no
    // record.
    if (!converts) {
      QVERIFY(!error.isEmpty());
      return;
    }
    // Each path is printed on failure so that the failing row's key is visible.
    for (const QString &k : carried) QVERIFY2(d->carries(k), qPrintable(k));
    for (const QString &k : notCarried) QVERIFY2(!d->carries(k), qPrintable(k));
  }

  // Checks concrete converted values: id 5 becomes "5", "12000" becomes 12000.0, "false" becomes
  // false, and "big" leaves size at its default of 1.0.
  void importMapValues() {
    const auto d = DocumentModel::fromImportMap(parse(QStringLiteral(
        R"({"id": 5, "web_id": "12-x", "title": "t", "publisher": {"title": "P"}, "authors": {"data": [{"title": "A"}]},
            "digital_price": "12000", "is_bought": "false", "size": "big"})")));
    QVERIFY(d.has_value());
    QCOMPARE(d->id, QStringLiteral("5"));
    QCOMPARE(d->publisher.title, QStringLiteral("P"));
    // Only the publisher's title was given, so webId keeps an empty string.
    QCOMPARE(d->publisher.webId, QString());
    QCOMPARE(d->authors.size(), 1);
    QCOMPARE(d->authors.first().title, QStringLiteral("A"));
    QCOMPARE(d->digitalPrice, 12000.0);
    QCOMPARE(d->isBought, false);
    QCOMPARE(d->size, 1.0);
  }
};

// Q_OBJECT is declared in this .cpp, so the generated .moc file is included below for the class to
// link.
LORVENDA_TEST(TestDocumentModel)
#include "test_document_model.moc"
