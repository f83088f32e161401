/*
 * Builds the made-up part of the local store's catalogue: generated documents, and the
 * contributor, category, tag, language and group lists. Values come from the loop index through
 * modular arithmetic, with no random numbers, so only the store's base URL and fixtures change the
 * output. generateDocuments makes generatedCount documents. buildCatalogue merges fixture records
 * ahead of generated ones, removing duplicates with keyOf, the numeric head of a web id.
 * contributorPage adds header, colour and description fields to a contributor record for its page.
 */
#include "catalogue_generator.h"

#include "local_store.h"

#include <QDir>
#include <QSet>

namespace storecatalogue {
namespace {

// Thirty nouns; callers index them with % 30, so the list must keep that size.
const QStringList kNouns = {
    QStringLiteral("باغ"),    QStringLiteral("شب"),     QStringLiteral("دریا"),   QStringLiteral("کوه"),
    QStringLiteral("آینه"),   QStringLiteral("فانوس"),  QStringLiteral("باران"),  QStringLiteral("خانه"),
    QStringLiteral("جاده"),   QStringLiteral("سایه"),   QStringLiteral("ماه"),    QStringLiteral("ستاره"),
    QStringLiteral("نامه"),   QStringLiteral("سفر"),    QStringLiteral("قصه"),    QStringLiteral("رود"),
    QStringLiteral("پنجره"),  QStringLiteral("صدا"),    QStringLiteral("خاطره"),  QStringLiteral("کوچه"),
    QStringLiteral("برف"),    QStringLiteral("آتش"),    QStringLiteral("نسیم"),   QStringLiteral("گل"),
    QStringLiteral("درخت"),   QStringLiteral("پرنده"),  QStringLiteral("ساحل"),   QStringLiteral("بندر"),
    QStringLiteral("دیوار"),  QStringLiteral("کلید"),
};
// Twenty adjectives, indexed with % 20.
const QStringList kAdjectives = {
    QStringLiteral("خاموش"),   QStringLiteral("روشن"),    QStringLiteral("دور"),     QStringLiteral("پنهان"),
    QStringLiteral("آبی"),     QStringLiteral("کهنه"),    QStringLiteral("تازه"),    QStringLiteral("بی‌پایان"),
    QStringLiteral("سرخ"),     QStringLiteral("سبز"),     QStringLiteral("خاکستری"), QStringLiteral("نقره‌ای"),
    QStringLiteral("گمشده"),   QStringLiteral("آرام"),    QStringLiteral("شبانه"),   QStringLiteral("زمستانی"),
    QStringLiteral("بهاری"),   QStringLiteral("طلایی"),   QStringLiteral("تنها"),    QStringLiteral("بیدار"),
};
// First and last names are twenty each, indexed with % 20.
const QStringList kFirstNames = {
    QStringLiteral("مهسا"),  QStringLiteral("آرش"),   QStringLiteral("نرگس"),  QStringLiteral("بهرام"),
    QStringLiteral("لیلا"),  QStringLiteral("کامران"), QStringLiteral("شیرین"), QStringLiteral("فرهاد"),
    QStringLiteral("ژاله"),  QStringLiteral("سهراب"), QStringLiteral("مریم"),  QStringLiteral("داریوش"),
    QStringLiteral("نسرین"), QStringLiteral("پویا"),  QStringLiteral("رویا"),  QStringLiteral("بابک"),
    QStringLiteral("ترانه"), QStringLiteral("سیاوش"), QStringLiteral("گلاره"), QStringLiteral("امید"),
};
const QStringList kLastNames = {
    QStringLiteral("سپهرآرا"), QStringLiteral("کیان‌مهر"), QStringLiteral("افشاری‌نژاد"), QStringLiteral("رضوان"),
    QStringLiteral("نیک‌اندیش"), QStringLiteral("آذرگون"), QStringLiteral("صبوریان"), QStringLiteral("مهرآیین"),
    QStringLiteral("شایگان‌فر"), QStringLiteral("دلاوران"), QStringLiteral("پارسامنش"), QStringLiteral("روشن‌دل"),
    QStringLiteral("یزدان‌پناه"), QStringLiteral("فرهمند"), QStringLiteral("تابان"), QStringLiteral("نوریان"),
    QStringLiteral("کاویانی"), QStringLiteral("بهارلو"), QStringLiteral("سالاری‌فر"), QStringLiteral("امینیان"),
};
// Thirty-three subjects; as categories they take ids 100 to 132.
const QStringList kSubjects = {
    QStringLiteral("فلسفه"),        QStringLiteral("روان‌شناسی"),    QStringLiteral("اقتصاد"),
    QStringLiteral("مدیریت"),       QStringLiteral("کودک و نوجوان"), QStringLiteral("داستان کوتاه"),
    QStringLiteral("نمایشنامه"),    QStringLiteral("زندگی‌نامه"),    QStringLiteral("سفرنامه"),
    QStringLiteral("آشپزی"),        QStringLiteral("ورزش"),          QStringLiteral("سلامت"),
    QStringLiteral("دین و عرفان"),  QStringLiteral("حقوق"),          QStringLiteral("سیاست"),
    QStringLiteral("جامعه‌شناسی"),  QStringLiteral("زبان‌شناسی"),    QStringLiteral("آموزش زبان"),
    QStringLiteral("ریاضیات"),      QStringLiteral("فیزیک"),         QStringLiteral("نجوم"),
    QStringLiteral("زیست‌شناسی"),   QStringLiteral("کامپیوتر"),      QStringLiteral("معماری"),
    QStringLiteral("سینما"),        QStringLiteral("موسیقی"),        QStringLiteral("عکاسی"),
    QStringLiteral("طنز"),          QStringLiteral("ادبیات کلاسیک"), QStringLiteral("ادبیات جهان"),
    QStringLiteral("رمان پلیسی"),   QStringLiteral("علمی‌تخیلی"),    QStringLiteral("کتاب صوتی"),
};
// Twenty-four tags, with ids from 301.
const QStringList kTags = {
    QStringLiteral("پرفروش"),   QStringLiteral("برگزیده"),  QStringLiteral("جایزه‌دار"), QStringLiteral("کلاسیک"),
    QStringLiteral("نوجوان"),   QStringLiteral("کوتاه"),    QStringLiteral("مصور"),      QStringLiteral("دوزبانه"),
    QStringLiteral("صوتی"),     QStringLiteral("تازه‌ها"),  QStringLiteral("محبوب"),     QStringLiteral("خواندنی"),
    QStringLiteral("آموزشی"),   QStringLiteral("مرجع"),     QStringLiteral("ترجمه"),     QStringLiteral("تألیف"),
    QStringLiteral("چاپ اول"),  QStringLiteral("مجموعه"),   QStringLiteral("دانشگاهی"),  QStringLiteral("کمیک"),
    QStringLiteral("شعر نو"),   QStringLiteral("غزل"),      QStringLiteral("رباعی"),     QStringLiteral("نامه‌ها"),
};
// Six groups, with ids 34 to 39; every generated document joins one of them by i % 6.
const QStringList kGroups = {
    QStringLiteral("کتاب‌های هفته"),  QStringLiteral("داستان‌های کوتاه"), QStringLiteral("برای کودکان"),
    QStringLiteral("کتاب‌های صوتی"), QStringLiteral("کلاسیک‌ها"),        QStringLiteral("تخفیف‌دار"),
};

constexpr int kGeneratedAuthors = 337;
constexpr int kGeneratedPublishers = 148;
constexpr int kGeneratedProducers = 100;
constexpr int kFirstCategoryId = 100;
constexpr int kFirstTagId = 301;
constexpr int kFirstGroupId = 34;

// Only the Arabic semicolon is dropped and spaces become hyphens; "/" and "?" stay. "باغ سبز"
// becomes "باغ-سبز".
QString slug(const QString &title) {
  QString s = title;
  s.remove(QChar(0x061B));  // "؛"
  s.replace(QLatin1Char(' '), QLatin1Char('-'));
  return s;
}

// For example, id 1005 and title "نشر باغ" give "1005-نشر-باغ".
QString webId(int id, const QString &title) { return QString::number(id) + QLatin1Char('-') + slug(title); }

// A contributor record as lists and documents carry it.
QJsonObject contributor(int id, const QString &title, const QString &kind, const QString &logo,
                        const QString &webIdOverride = {}) {
  const QString w = webIdOverride.isEmpty() ? webId(id, title) : webIdOverride;
  QJsonObject o{{QStringLiteral("id"), QString::number(id)},
                {QStringLiteral("web_id"), w},
                {QStringLiteral("title"), title},
                {QStringLiteral("documents_link"), QLatin1Char('/') + kind + QLatin1Char('/') + w}};
  // A null logo leaves the key out, while an empty but non-null one is kept as "". That is why
  // case 4 and case 7 in logoFor differ.
  if (!logo.isNull()) o.insert(QStringLiteral("logo"), logo);
  return o;
}

// Logos: most drawn by the home's picture route, some missing, empty or
// pointing at nothing.
QString logoFor(int id, int j, const QString &base) {
  // For example, j = 40 (40 % 9 = 4) gets no logo key. j = 11 falls through the switch, but 11 %
  // 29 == 11 points it at missing.png.
  switch (j % 9) {
  case 4: return QString();                                               // no key
  case 7: return QStringLiteral("");                                      // empty
  default: break;
  }
  if (j % 29 == 11) return base + QStringLiteral("/home-images/logos/missing.png");  // unreachable
  return base + QStringLiteral("/home-images/logos/%1.png").arg(id);
}

QJsonObject generatedAuthor(int j, const QString &base) {
  // j = 0 is the author prepended to every even-indexed document.
  const int id = prolificAuthorId + j;
  // The last name shifts by j / 20, so j = 1 gives names (1, 1) and j = 21 gives (1, 2), not the
  // same pair again.
  const QString name = kFirstNames.at(j % 20) + QLatin1Char(' ') + kLastNames.at((j / 20 + j) % 20);
  // One whose web id holds a "/".
  if (j == 12) return contributor(id, name, QStringLiteral("author"), logoFor(id, j, base),
                                  QString::number(id) + QStringLiteral("-نویسنده/مترجم"));
  return contributor(id, name, QStringLiteral("author"), logoFor(id, j, base));
}

QJsonObject generatedPublisher(int j, const QString &base) {
  static const QStringList prefixes = {QStringLiteral("نشر"), QStringLiteral("انتشارات"), QStringLiteral("کتاب")};
  // Ids 1001 to 1148.
  const int id = 1001 + j;
  QString title = prefixes.at(j % 3) + QLatin1Char(' ') + kNouns.at((j / 3) % 30);
  // The prefix and noun pair repeats every 90 (j = 90 matches j = 0), so from 90 on an adjective
  // keeps titles apart.
  if (j >= 90) title += QLatin1Char(' ') + kAdjectives.at(j % 20);
  // One whose web id holds a "?".
  if (j == 12) return contributor(id, QStringLiteral("نشر چرا؟"), QStringLiteral("publisher"), logoFor(id, j, base),
                                  QString::number(id) + QStringLiteral("-نشر-چرا?"));
  return contributor(id, title, QStringLiteral("publisher"), logoFor(id, j, base));
}

QJsonObject generatedProducer(int j, const QString &base) {
  static const QStringList prefixes = {QStringLiteral("استودیو"), QStringLiteral("گروه"), QStringLiteral("خانهٔ")};
  // Ids from 8001. Passing j + 3 to logoFor shifts the logo pattern, so producer j = 1 gets no
  // logo key.
  const int id = 8001 + j;
  QString title = prefixes.at(j % 3) + QLatin1Char(' ') + kNouns.at((j / 3) % 30);
  if (j >= 30) title += QLatin1Char(' ') + kAdjectives.at(j % 20);
  return contributor(id, title, QStringLiteral("producer"), logoFor(id, j + 3, base));
}

QJsonObject named(int id, const QString &title) {
  return {{QStringLiteral("id"), QString::number(id)},
          {QStringLiteral("web_id"), webId(id, title)},
          {QStringLiteral("title"), title}};
}

QJsonObject category(int id, const QString &title) {
  QJsonObject c = named(id, title);
  // Every category is top level, with parent 0 and a null icon.
  c.insert(QStringLiteral("parent"), 0);
  c.insert(QStringLiteral("icon"), QJsonValue::Null);
  return c;
}

// The categories of the catalogue: the opening one, then the subjects.
QJsonObject generatedCategory(int j) {
  // A negative j gives the opening category, id 1, whose web id is openingCategory rather than
  // id-slug.
  if (j < 0) {
    QJsonObject c = category(1, QStringLiteral("قرآن"));
    c.insert(QStringLiteral("web_id"), openingCategory);
    return c;
  }
  // j must lie in [0, 33) for kSubjects.
  return category(kFirstCategoryId + j, kSubjects.at(j));
}

QString title(int i) {
  const QString &n1 = kNouns.at(i % 30);
  const QString &n2 = kNouns.at((i / 30 + i * 7) % 30);
  const QString &a1 = kAdjectives.at((i / 3) % 20);
  // Every 31st index, 0 included, gets the long title.
  if (i % 31 == 0)  // long enough to be cut
    return n1 + QLatin1Char(' ') + a1 + QStringLiteral("؛ روایتی از ") + n2 + QStringLiteral(" و ") +
           kNouns.at((i + 11) % 30) + QStringLiteral(" در روزگار ") + kAdjectives.at((i + 5) % 20);
  switch (i % 4) {
  // The plural suffix starts with a zero-width non-joiner, so it attaches to the noun without
  // joining letters.
  case 0: return n1 + QStringLiteral("‌های ") + a1;
  case 1: return n1 + QLatin1Char(' ') + a1;
  // When both picks are the same noun, the next noun is used, which avoids "X و X".
  case 2: return n1 + QStringLiteral(" و ") + (n2 == n1 ? kNouns.at((i + 1) % 30) : n2);
  default: return QStringLiteral("در جست‌وجوی ") + n1 + QLatin1Char(' ') + a1;
  }
}

// Stands for "no producer"; gather skips it, because its web_id is empty.
QJsonObject emptyProducer() {
  return {{QStringLiteral("id"), QString()},        {QStringLiteral("web_id"), QString()},
          {QStringLiteral("documents_link"), QString()}, {QStringLiteral("title"), QString()},
          {QStringLiteral("doc_type"), 0},          {QStringLiteral("native"), 0},
          {QStringLiteral("parent_id"), QStringLiteral("0")}, {QStringLiteral("logo"), QString()}};
}

QJsonObject listOf(const QJsonArray &items) { return {{QStringLiteral("data"), items}}; }

// Returns the first language whose "short" matches, or an empty object when none does.
QJsonObject language(const QJsonArray &languages, const QString &shortName) {
  for (const QJsonValue &v : languages)
    if (v.toObject().value(QStringLiteral("short")).toString() == shortName) return v.toObject();
  return {};
}

QJsonObject generatedDocument(int i, const QString &base, const QJsonArray &homePublishers, const QJsonArray &languages) {
  const int id = firstGeneratedId + i;
  QJsonObject d;
  const QString t = title(i);
  d.insert(QStringLiteral("id"), QString::number(id));
  // One web id with a "?" and a "/" in it.
  d.insert(QStringLiteral("web_id"), i == 96 ? QString::number(id) + QStringLiteral("-کجا?-چرا/چگونه") : webId(id, t));
  d.insert(QStringLiteral("title"), i == 96 ? QStringLiteral("کجا؟ چرا/چگونه") : t);
  // Index 777 has no image key; index 500 has an empty one.
  if (i != 777) d.insert(QStringLiteral("image"), i == 500 ? QString() : base + QStringLiteral("/images/covers/%1.png").arg(id));

  // Every price case: free, "0" as text, none, text, a number; printed
  // prices absent, negative, zero or above the digital one.
  const int digital = 5000 + ((i * 1300) % 180000) / 1000 * 1000;
  switch (i % 23) {
  case 0: d.insert(QStringLiteral("digital_price"), 0); break;
  case 1: d.insert(QStringLiteral("digital_price"), QStringLiteral("0")); break;
  case 2: break;
  case 3: d.insert(QStringLiteral("digital_price"), QString::number(digital)); break;
  // i = 7 is not a multiple of 11, so it gets the number 14000; i = 22 gets 0.
  default: d.insert(QStringLiteral("digital_price"), i % 11 == 0 ? 0 : digital); break;
  }
  switch (i % 7) {
  case 0: d.insert(QStringLiteral("cover_price"), -1); break;
  case 1: d.insert(QStringLiteral("cover_price"), -0.1); break;
  case 2: d.insert(QStringLiteral("cover_price"), QStringLiteral("-0.1")); break;
  case 3: d.insert(QStringLiteral("cover_price"), 0); break;
  case 4: break;
  // The printed price lies above the digital one by 20000.
  default: d.insert(QStringLiteral("cover_price"), digital + 20000); break;
  }
  // The key is absent when i is a multiple of 17. For multiples of 5 the discount is 10 to 40: i =
  // 15 gives (3 % 4) * 10 + 10 = 40.
  if (i % 17 != 0) d.insert(QStringLiteral("discount"), i % 5 == 0 ? 10 + (i / 5 % 4) * 10 : 0);
  if (i % 41 != 0) d.insert(QStringLiteral("unit"), QStringLiteral("تومان"));
  // The default rate lies in 0 to 4.9: i = 6 gives 222 % 50 = 22, which is 2.2.
  switch (i % 19) {
  case 0: break;
  case 1: d.insert(QStringLiteral("rate"), QStringLiteral("-")); break;
  case 2: d.insert(QStringLiteral("rate"), QJsonValue::Null); break;
  case 3: d.insert(QStringLiteral("rate"), QStringLiteral("3.5")); break;
  case 4: d.insert(QStringLiteral("rate"), 2.5); break;
  case 5: d.insert(QStringLiteral("rate"), 2.6); break;
  default: d.insert(QStringLiteral("rate"), ((i * 37) % 50) / 10.0); break;
  }
  // The file type cycles 1 to 3 and is 4 on multiples of 59. The file_type key drops out on
  // multiples of 53, but the type object below still uses fileType.
  int fileType = i % 3 + 1;
  if (i % 59 == 0) fileType = 4;
  if (i % 53 != 0) d.insert(QStringLiteral("file_type"), fileType);
  // is_pdf is 1 only for type 2 on odd indexes: i = 1 gives 1, i = 4 gives 0.
  d.insert(QStringLiteral("is_pdf"), fileType == 2 && i % 2 == 1 ? 1 : 0);

  // i = 0 gets author 1, with author 0 prepended, because every even index adds it.
  QJsonArray authors{generatedAuthor((i * 13 + 1) % kGeneratedAuthors, base)};
  if (i % 2 == 0) authors.prepend(generatedAuthor(0, base));
  d.insert(QStringLiteral("authors"), listOf(authors));
  // One document in eight has a translator.
  d.insert(QStringLiteral("translaters"),
           listOf(i % 8 == 0 ? QJsonArray{generatedAuthor((i * 5 + 3) % kGeneratedAuthors, base)} : QJsonArray()));
  // Every third document reuses a fixture publisher, cycling through them by i / 3; the rest get
  // generated ones. Either way, the colour is set over it.
  QJsonObject publisher = i % 3 == 0 && !homePublishers.isEmpty()
                              ? homePublishers.at((i / 3) % homePublishers.size()).toObject()
                              : generatedPublisher((i * 7) % kGeneratedPublishers, base);
  publisher.insert(QStringLiteral("color"), QStringLiteral("#009883"));
  d.insert(QStringLiteral("publisher"), publisher);
  d.insert(QStringLiteral("producer"), i % 4 == 0 ? generatedProducer(i % kGeneratedProducers, base) : emptyProducer());

  // Multiples of 18 get the opening category. i = 5 gets subject 35 % 33 = 2.
  QJsonArray categories{generatedCategory(i % 18 == 0 ? -1 : (i * 7) % kSubjects.size())};
  if (i % 5 == 1) {
    // A second category: one of those the fixture documents name.
    static const QStringList fixtureCategories = {
        QStringLiteral("ادبیات"), QStringLiteral("رمان ایرانی"), QStringLiteral("شعر معاصر"),
        QStringLiteral("تاریخ و جغرافیا"), QStringLiteral("علمی"), QStringLiteral("هنر")};
    // Ids 11 to 16 carry the six fixture names, chosen by i % 6.
    categories.append(category(11 + i % 6, fixtureCategories.at(i % 6)));
  }
  d.insert(QStringLiteral("categories"), listOf(categories));
  // One tag per document, index (i * 11) % 24.
  d.insert(QStringLiteral("tags"), listOf({named(kFirstTagId + (i * 11) % kTags.size(), kTags.at((i * 11) % kTags.size()))}));
  // i % 10 is tested first, so i = 15 gets "ar" but i = 30 gets "en".
  const QString lang = i % 10 == 0 ? QStringLiteral("en") : i % 15 == 0 ? QStringLiteral("ar") : QStringLiteral("fa");
  d.insert(QStringLiteral("language"), language(languages, lang));
  d.insert(QStringLiteral("type"), QJsonObject{{QStringLiteral("id"), QString::number(fileType)},
                                               {QStringLiteral("title"), fileType == 2 ? QStringLiteral("کتاب PDF")
                                                                         : fileType == 3 ? QStringLiteral("کتاب EPUB")
                                                                                         : QStringLiteral("کتاب متنی")},
                                               {QStringLiteral("web_id"), QString::number(fileType) + QStringLiteral("-type")}});

  d.insert(QStringLiteral("description"), QStringLiteral("«") + t + QStringLiteral("» کتابی است دربارهٔ ") + kNouns.at((i + 3) % 30) +
                                              QStringLiteral(" و ") + kNouns.at((i + 9) % 30) + QStringLiteral("."));
  d.insert(QStringLiteral("summary"), QStringLiteral("خلاصه‌ای از «") + t + QStringLiteral("»."));
  d.insert(QStringLiteral("contents"), QString());
  d.insert(QStringLiteral("printed_edition"), QStringLiteral("اول"));
  d.insert(QStringLiteral("publish_date"), QString::number(1390 + i % 13));
  // The month runs 01–12 and the day 01–28, both padded to two digits.
  d.insert(QStringLiteral("digital_publish_date"), QStringLiteral("%1/%2/%3").arg(1395 + i % 8).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')));
  d.insert(QStringLiteral("publish_date_fa"), QString());
  d.insert(QStringLiteral("page"), 48 + (i * 17) % 600);
  d.insert(QStringLiteral("size"), 0.5 + (i % 40) / 10.0);
  d.insert(QStringLiteral("rate_count"), QString::number((i * 29) % 500));
  d.insert(QStringLiteral("isbn"), QStringLiteral("978-600-%1-%2").arg(1000 + i % 9000).arg(i % 90 + 10));
  for (const char *k : {"nbn", "lcc", "ddc", "video"}) d.insert(QString::fromLatin1(k), QString());
  d.insert(QStringLiteral("is_bought"), false);
  // Every index with i % 6 == 5 has no sample.
  d.insert(QStringLiteral("has_sample"), i % 6 != 5);
  d.insert(QStringLiteral("comments"),
           QJsonObject{{QStringLiteral("data"), QJsonArray()},
                       {QStringLiteral("meta"), QJsonObject{{QStringLiteral("pagination"),
                                                             QJsonObject{{QStringLiteral("total"), 0},
                                                                         {QStringLiteral("count"), 0},
                                                                         {QStringLiteral("per_page"), 10},
                                                                         {QStringLiteral("current_page"), 1},
                                                                         {QStringLiteral("total_pages"), 1},
                                                                         {QStringLiteral("links"), QJsonObject()}}}}}});
  return d;
}

// The fixture documents as the store merges them, without the generated
// ones (this runs while those are being made).
QJsonArray fixtureDocuments(const LocalStore &store) {
  // The base fixture comes first, then each ":/store/documents_*.json" in name order. chopped(5)
  // strips ".json" to get the fixture name.
  QJsonArray all = store.fixture(QStringLiteral("documents")).toArray();
  const QStringList more = QDir(QStringLiteral(":/store")).entryList({QStringLiteral("documents_*.json")},
                                                                     QDir::Files, QDir::Name);
  for (const QString &file : more)
    for (const QJsonValue &v : store.fixture(file.chopped(5)).toArray()) all.append(v);
  return all;
}

// Returns doc[key].data when it is an array, and an empty array when the key is missing or shaped
// otherwise.
QJsonArray listIn(const QJsonObject &doc, const char *key) {
  const QJsonValue v = doc.value(QString::fromLatin1(key));
  const QJsonValue data = v.isObject() ? v.toObject().value(QStringLiteral("data")) : QJsonValue();
  return data.isArray() ? data.toArray() : QJsonArray();
}

// Adds what a document names that the list lacks yet, keyed by web id.
void gather(QJsonArray &list, QSet<QString> &seen, const QJsonValue &v) {
  // A non-object becomes an empty object with an empty web id, so it is skipped. Records are
  // compared by keyOf, so "12-a" and "12-b" count as one.
  const QJsonObject o = v.toObject();
  const QString w = o.value(QStringLiteral("web_id")).toString();
  if (w.isEmpty() || seen.contains(keyOf(w))) return;
  seen.insert(keyOf(w));
  list.append(o);
}
}  // namespace

QString keyOf(const QString &webId) {
  // Returns the part before the first dash when it is non-empty and all ASCII digits, and
  // otherwise the whole id. "1005-نشر-باغ" gives "1005", "abc-1" and "-x" stay as they are, and
  // Persian digits fail the check below 128.
  const qsizetype dash = webId.indexOf(QLatin1Char('-'));
  const QString head = dash < 0 ? webId : webId.left(dash);
  bool digits = !head.isEmpty();
  for (const QChar c : head) digits = digits && c.isDigit() && c.unicode() < 128;
  return digits ? head : webId;
}

QJsonArray generateDocuments(const LocalStore &store) {
  const QString base = store.baseUrl();
  // Each fixture is read once and shared by every generated document.
  const QJsonArray homePublishers = store.fixture(QStringLiteral("publishers")).toArray();
  const QJsonArray languages = store.fixture(QStringLiteral("languages")).toArray();
  QJsonArray out;
  for (int i = 0; i < generatedCount; ++i) out.append(generatedDocument(i, base, homePublishers, languages));
  return out;
}

// The first record seen for a key wins, so fixture records beat generated ones that share their
// numeric id.
Catalogue buildCatalogue(const LocalStore &store) {
  const QString base = store.baseUrl();
  Catalogue c;
  QSet<QString> seenAuthors, seenPublishers, seenProducers, seenCategories, seenTags;

  for (const QJsonValue &p : store.fixture(QStringLiteral("publishers")).toArray()) gather(c.publishers, seenPublishers, p);
  // The opening category comes ahead of those named by fixture documents.
  gather(c.categories, seenCategories, generatedCategory(-1));
  // What the fixture documents name comes first, then the made-up rest.
  for (const QJsonValue &v : fixtureDocuments(store)) {
    const QJsonObject doc = v.toObject();
    for (const QJsonValue &a : listIn(doc, "authors")) gather(c.authors, seenAuthors, a);
    for (const QJsonValue &a : listIn(doc, "translaters")) gather(c.authors, seenAuthors, a);
    for (const QJsonValue &t : listIn(doc, "categories")) gather(c.categories, seenCategories, t);
    for (const QJsonValue &t : listIn(doc, "tags")) gather(c.tags, seenTags, t);
    gather(c.publishers, seenPublishers, doc.value(QStringLiteral("publisher")));
    gather(c.producers, seenProducers, doc.value(QStringLiteral("producer")));
  }
  for (int j = 0; j < kGeneratedAuthors; ++j) gather(c.authors, seenAuthors, generatedAuthor(j, base));
  for (int j = 0; j < kGeneratedPublishers; ++j) gather(c.publishers, seenPublishers, generatedPublisher(j, base));
  for (int j = 0; j < kGeneratedProducers; ++j) gather(c.producers, seenProducers, generatedProducer(j, base));
  // Subjects are added only while the list holds fewer than 40 categories, so more fixture
  // categories leave room for fewer subjects.
  for (int j = 0; j < kSubjects.size() && c.categories.size() < 40; ++j)
    gather(c.categories, seenCategories, generatedCategory(j));
  for (int j = 0; j < kTags.size(); ++j) gather(c.tags, seenTags, named(kFirstTagId + j, kTags.at(j)));
  c.languages = store.fixture(QStringLiteral("languages")).toArray();

  // Groups: those of the home page's sections, with their documents first.
  QSet<QString> seenGroups;
  // Only sections whose meta type is "group" count, deduplicated by key. The key also serves as
  // the group id, and the section's document ids come before any generated ones.
  for (const QJsonValue &v : store.fixture(QStringLiteral("home_sections")).toArray()) {
    const QJsonObject section = v.toObject();
    const QJsonObject meta = section.value(QStringLiteral("meta")).toObject();
    if (meta.value(QStringLiteral("type")).toString() != QLatin1String("group")) continue;
    const QString w = meta.value(QStringLiteral("web_id")).toString();
    if (seenGroups.contains(keyOf(w))) continue;
    seenGroups.insert(keyOf(w));
    c.groups.append(QJsonObject{{QStringLiteral("id"), keyOf(w)},
                                {QStringLiteral("web_id"), w},
                                {QStringLiteral("title"), meta.value(QStringLiteral("title")).toString()}});
    // operator[] creates an empty list the first time a key is seen.
    QStringList &ids = c.groupDocuments[keyOf(w)];
    for (const QJsonValue &id : section.value(QStringLiteral("documents")).toArray()) ids << id.toString();
  }
  // Appended without the seen check, so these ids must not repeat a home-page group.
  for (int j = 0; j < kGroups.size(); ++j) c.groups.append(named(kFirstGroupId + j, kGroups.at(j)));
  for (int i = 0; i < generatedCount; ++i) {
    const QString id = QString::number(firstGeneratedId + i);
    const QStringList groups = {i % 9 == 0 ? QStringLiteral("31") : QString(), i % 23 == 0 ? QStringLiteral("32") : QString(),
                                i % 13 == 0 ? QStringLiteral("33") : QString(), QString::number(kFirstGroupId + i % 6)};
    for (const QString &g : groups)
      if (!g.isEmpty()) c.groupDocuments[g] << id;
  }
  return c;
}

QJsonObject contributorPage(const QJsonObject &contributor, const QString &base) {
  QJsonObject o = contributor;
  // A web id with no numeric head makes toInt return 0, and n then picks defaults the same way as
  // id 0.
  const int n = keyOf(o.value(QStringLiteral("web_id")).toString()).toInt();
  const QString name = o.value(QStringLiteral("title")).toString();
  // When absent, n % 4 == 3 gives no header, 2 an empty one, and otherwise banner n % 5. n = 1001
  // gets banner 1.
  if (!o.contains(QStringLiteral("header")) && n % 4 != 3)
    o.insert(QStringLiteral("header"), n % 4 == 2 ? QString() : base + QStringLiteral("/home-images/banners/%1.png").arg(n % 5));
  // When absent and n % 5 != 4, the colour is picked by n % 4 from a list that mixes forms with
  // and without "#" and with six or eight digits.
  if (!o.contains(QStringLiteral("color")) && n % 5 != 4) {
    static const QStringList colours = {QStringLiteral("#1e6f5c"), QStringLiteral("ff3d5a80"), QStringLiteral("#8d5b4c"),
                                        QStringLiteral("6d597a")};
    o.insert(QStringLiteral("color"), colours.at(n % 4));
  }
  // One colour that is no colour, and one description that tries what a
  // page must not let it do.
  if (n == 1003) o.insert(QStringLiteral("color"), QStringLiteral("#12zz34"));
  // This one author's description is replaced even if present. It holds a script, file: URLs, a
  // javascript: link, an iframe, an event handler and a style url, all of which a page must keep
  // from running or loading.
  if (n == prolificAuthorId + 1) {
    o.insert(QStringLiteral("description"),
             QStringLiteral("<p>نویسنده‌ای با متنی ناهموار.</p>"
                            "<script>document.title = 'hacked'; window.close();</script>"
                            "<p><img src=\"file:///etc/passwd\" alt=\"file\"> <img src=\"%1/home-images/logos/5.png\" width=\"48\"></p>"
                            "<p><a href=\"/exit\">پیوند خروج</a> · <a href=\"javascript:alert(1)\">پیوند اسکریپت</a> · "
                            "<a href=\"/document/10001-x\">یک کتاب</a></p>"
                            "<iframe src=\"http://example.invalid/\"></iframe>"
                            "<p onclick=\"alert(1)\" style=\"background:url(file:///etc/passwd)\">پایان.</p>")
                 .arg(base));
  }
  // When absent, n % 6 == 5 gives no description, 4 an empty one, and otherwise a biography with
  // the name placed unescaped inside <b>.
  if (!o.contains(QStringLiteral("description")) && n % 6 != 5) {
    o.insert(QStringLiteral("description"),
             n % 6 == 4 ? QString()
                        : QStringLiteral("<p><b>") + name +
                              QStringLiteral("</b> در یکی از شهرهای کوچک شمال به دنیا آمد و از نوجوانی به نوشتن روی آورد.</p>"
                                             "<p>نخستین کتابش مجموعه‌ای از داستان‌های کوتاه بود که با استقبال خوانندگان روبه‌رو شد. "
                                             "پس از آن رمان‌ها، جستارها و ترجمه‌های گوناگونی منتشر کرد و در کارگاه‌های نویسندگی "
                                             "به جوانان آموزش داد.</p><p>آثار او به چند زبان ترجمه شده‌اند.</p>"));
  }
  return o;
}

}  // namespace storecatalogue
