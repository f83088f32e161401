// The catalogue's list holders against the local test store: what each
// asks for (query, token, paths), how each reads a reply's status, and how
// pages follow one another when loads overlap, when the list ends and when
// the service's list shifts between two pages.
#include "catalogue_generator.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "screens/authors_list/cubit/authors_list_cubit.h"
#include "screens/categories/cubit/categories_cubit.h"
#include "screens/documents_list/cubit/documents_list_cubit.h"
#include "screens/lorvendane/cubit/lorvendane_cubit.h"
#include "screens/producers_list/cubit/producers_list_cubit.h"
#include "screens/publisher_list/cubit/publishers_list_cubit.h"
#include "screens/section_details/cubit/section_details_cubit.h"
#include "screens/show_more/cubit/show_more_cubit.h"
#include "screens/staff_details/cubit/staff_details_cubit.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <functional>
#include <memory>

namespace {
const QString kDocuments = QStringLiteral("/v1/documents");

// One holder of the catalogue, driven the same way whatever its kind.
struct Member {
  std::unique_ptr<QObject> holder;
  std::function<void()> load;           // page 1
  std::function<QString()> state;       // "initial", "loading", "success", "error"
  std::function<int()> count;           // items held
  QString failPattern;                  // the request a failure is scripted on
  QStringList paths;                    // every request of one load, in order
  bool token = true;                    // whether its requests carry the token
  bool createdStarts = false;           // its construction already loads page 1
};

template <class C>
QString nameOf(const C *cubit) {
  return std::visit(
      [](const auto &s) -> QString {
        using T = std::decay_t<decltype(s)>;
        const QString n = QString::fromLatin1(typeid(T).name()).toLower();
        if (n.contains(QLatin1String("initial"))) return QStringLiteral("initial");
        if (n.contains(QLatin1String("loading"))) return QStringLiteral("loading");
        if (n.contains(QLatin1String("success"))) return QStringLiteral("success");
        return QStringLiteral("error");
      },
      cubit->state());
}

template <class C>
Member searchMember(const QString &path, const QString &params) {
  auto *c = new C;
  return {std::unique_ptr<QObject>(c), [c, params] { c->getData(params); }, [c] { return nameOf(c); },
          [c] { return static_cast<int>(c->data().size()); }, path, {path}};
}

template <class C>
Member entityMember(const QString &kind, const QString &id, const QString &mapped, bool further) {
  auto *c = new C;
  const QString path = QStringLiteral("/v1/web/%1/%2").arg(mapped, id);
  QStringList paths{path, path + QStringLiteral("/documents")};
  if (further) paths.prepend(QStringLiteral("/v2/documents"));
  return {std::unique_ptr<QObject>(c), [c, kind, id] { c->getData(kind, id); }, [c] { return nameOf(c); },
          [c] { return static_cast<int>(c->data().size()); }, QStringLiteral("/v1/web/%1/:id/documents").arg(mapped),
          paths};
}

Member makeMember(const QString &name) {
  if (name == QLatin1String("documents")) return searchMember<DocumentsListCubit>(kDocuments, QStringLiteral("title:ها"));
  if (name == QLatin1String("authors")) return searchMember<AuthorsListCubit>(QStringLiteral("/v1/authors"), QStringLiteral("title:"));
  if (name == QLatin1String("producers"))
    return searchMember<ProducersListCubit>(QStringLiteral("/v1/producers"), QStringLiteral("title:"));
  if (name == QLatin1String("publishers"))
    return searchMember<PublishersListCubit>(QStringLiteral("/v1/publishers"), QStringLiteral("title:"));
  if (name == QLatin1String("section"))
    return entityMember<SectionDetailsCubit>(QStringLiteral("category"), QStringLiteral("1-قرآن"), QStringLiteral("categories"), false);
  if (name == QLatin1String("contributor"))
    return entityMember<StaffDetailsCubit>(QStringLiteral("author"), QStringLiteral("5001-x"), QStringLiteral("authors"), false);
  if (name == QLatin1String("show-more"))
    return entityMember<ShowMoreCubit>(QStringLiteral("publisher"), QStringLiteral("1001-x"), QStringLiteral("publishers"), true);
  if (name == QLatin1String("categories")) {
    // Made idle: its construction would load before a failure is scripted.
    auto *c = new CategoriesCubit;
    const QString id = storecatalogue::openingCategory;
    Member m{std::unique_ptr<QObject>(c), [c, id] { c->getData(id); }, [c] { return nameOf(c); },
             [c] { return static_cast<int>(c->data().size()); }, QStringLiteral("/v1/web/categories/:id/documents"),
             {QStringLiteral("/v1/web/categories/") + id, QStringLiteral("/v1/categories"),
              QStringLiteral("/v1/web/categories/") + id + QStringLiteral("/documents")}};
    m.createdStarts = true;
    return m;
  }
  auto *c = new LorvendaneCubit;
  Member m{std::unique_ptr<QObject>(c), [c] { c->getData(); }, [c] { return nameOf(c); },
           [c] { return static_cast<int>(c->data().size()); }, QStringLiteral("/v2/documents"), {QStringLiteral("/v2/documents")}};
  m.token = false;
  m.createdStarts = true;
  return m;
}

const char *const kMembers[] = {"documents", "authors", "producers", "publishers", "lorvendane",
                                "categories", "section", "contributor", "show-more"};

bool settled(const Member &m) {
  return QTest::qWaitFor([&] { return m.state() == QLatin1String("success") || m.state() == QLatin1String("error"); }, 30000);
}

// The documents of the store whose title holds `part`, as "title:" finds them.
int titlesWith(LocalStore &store, const QString &part) {
  int n = 0;
  for (const QJsonValue &v : store.documents())
    if (v.toObject().value(QStringLiteral("title")).toString().contains(part, Qt::CaseInsensitive)) ++n;
  return n;
}

QStringList ids(const QJsonArray &items, const QString &key = QStringLiteral("id")) {
  QStringList out;
  for (const QJsonValue &v : items) out << v.toObject().value(key).toString();
  return out;
}

QStringList pagesAsked(const LocalStore &store, const QString &path) {
  QStringList out;
  for (const StoreRequest &r : store.requestsTo("GET", path))
    out << r.queryValue(QStringLiteral("search")) + QLatin1Char('#') + r.queryValue(QStringLiteral("page"));
  return out;
}
}  // namespace

class TestCatalogueHolders final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

  LocalStore &store() { return env_->store(); }

  // Loads of a search holder until it asks for nothing more.
  static void leafToEnd(DocumentsListCubit &c, const QString &params, LocalStore &store) {
    for (int guard = 0; guard < 400; ++guard) {
      const int before = store.count("GET", kDocuments);
      c.loadMoreData(params);
      if (store.count("GET", kDocuments) == before && !c.isLoading()) return;
      QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading(), 10000);
    }
  }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
    // The generated catalogue is made once here, not inside the first
    // request a test times.
    QVERIFY(env_->store().documents().size() >= storecatalogue::generatedCount);
  }
  void init() {
    QTest::qWait(50);
    env_->reset();
    env_->signIn();
    store().clearScripts();
    store().clearRequests();
    storecatalogue::setPageSize(store(), 20);
    storecatalogue::setPaginationMeta(store(), true);
    store().setState(QStringLiteral("list_head:") + kDocuments, QJsonArray());
  }
  void cleanupTestCase() { env_.reset(); }

  // Each member's requests: its paths in order, the token on all but the
  // branded list's (and the show-more's further request), page 1.
  void requestsOfEachMember_data() {
    QTest::addColumn<QString>("member");
    for (const char *m : kMembers) QTest::newRow(m) << QString::fromLatin1(m);
  }
  void requestsOfEachMember() {
    QFETCH(QString, member);
    Member m = makeMember(member);
    if (!m.createdStarts) m.load();
    QVERIFY(settled(m));
    QCOMPARE(m.state(), QStringLiteral("success"));
    QVERIFY(m.count() > 0);
    QStringList paths;
    for (const StoreRequest &r : store().requests()) {
      paths << r.path;
      const bool further = member == QLatin1String("show-more") && r.path == QLatin1String("/v2/documents");
      if (m.token && !further)
        QCOMPARE(r.header("authorization"), QByteArray("Bearer ") + LocalStore::demoToken().toUtf8());
      else
        QVERIFY2(!r.hasHeader("authorization"), qPrintable(r.path));
      if (r.path.endsWith(QLatin1String("/documents")) || r.hasQuery(QStringLiteral("search")))
        QCOMPARE(r.queryValue(QStringLiteral("page")), QStringLiteral("1"));
    }
    if (member == QLatin1String("show-more")) {
      // The further request strictly first; the other two in either order.
      QCOMPARE(paths.value(0), m.paths.first());
      QCOMPARE(QSet<QString>(paths.begin() + 1, paths.end()), QSet<QString>(m.paths.begin() + 1, m.paths.end()));
    } else {
      QCOMPARE(QSet<QString>(paths.begin(), paths.end()), QSet<QString>(m.paths.begin(), m.paths.end()));
    }
    QCOMPARE(paths.size(), m.paths.size());
  }

  // Statuses: 200 lists, 201 fails (but the branded list takes it), 500,
  // a dropped connection and a "data" that is no list fail and keep nothing.
  void statusOfEachMember_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("status");  // 0: dropped
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QByteArray notList = R"({"data":{"id":"1"},"meta":{}})";
    for (const char *m : kMembers) {
      const QString name = QString::fromLatin1(m);
      const bool branded = name == QLatin1String("lorvendane");
      QTest::newRow(qPrintable(name + QStringLiteral(" 201"))) << name << 201 << QByteArray(R"({"data":[{"id":"9"}]})")
                                                              << (branded ? QStringLiteral("success") : QStringLiteral("error"));
      QTest::newRow(qPrintable(name + QStringLiteral(" 500"))) << name << 500 << QByteArray() << QStringLiteral("error");
      QTest::newRow(qPrintable(name + QStringLiteral(" dropped"))) << name << 0 << QByteArray() << QStringLiteral("error");
      QTest::newRow(qPrintable(name + QStringLiteral(" data not a list"))) << name << 200 << notList << QStringLiteral("error");
    }
  }
  void statusOfEachMember() {
    QFETCH(QString, member);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    Member m = makeMember(member);
    // A holder that loads when made: that load first, then the one scripted.
    if (m.createdStarts) QVERIFY(settled(m));
    // The network layer sends a GET again once when its connection closes.
    if (status == 0) store().drop("GET", m.failPattern);
    else store().failWith("GET", m.failPattern, status, body, 1);
    m.load();
    QTRY_VERIFY_WITH_TIMEOUT(m.state() != QLatin1String("loading"), 10000);
    QCOMPARE(m.state(), expected);
    if (expected == QLatin1String("error") && !m.createdStarts) QCOMPARE(m.count(), 0);
  }

  // The search expression travels as the value of "search", whole, and the
  // page as a key of its own, whatever the expression holds.
  void searchTravelsWhole_data() {
    QTest::addColumn<QString>("params");
    QTest::newRow("plain") << QStringLiteral("title:ها");
    QTest::newRow("ampersand") << QStringLiteral("title:a&page=9");
    QTest::newRow("hash") << QStringLiteral("title:a#b");
    QTest::newRow("plus") << QStringLiteral("title:a+b");
    QTest::newRow("persian, colon and semicolon") << QStringLiteral("title:کتاب;free:1;sort:sales");
  }
  void searchTravelsWhole() {
    QFETCH(QString, params);
    storecatalogue::setPageSize(store(), 1);
    storecatalogue::setPaginationMeta(store(), false);
    for (const char *name : {"documents", "authors", "producers", "publishers"}) {
      store().clearRequests();
      Member m = makeMember(QString::fromLatin1(name));
      if (auto *d = qobject_cast<DocumentsListCubit *>(m.holder.get())) d->getData(params);
      else if (auto *a = qobject_cast<AuthorsListCubit *>(m.holder.get())) a->getData(params);
      else if (auto *p = qobject_cast<ProducersListCubit *>(m.holder.get())) p->getData(params);
      else if (auto *q = qobject_cast<PublishersListCubit *>(m.holder.get())) q->getData(params);
      QVERIFY(settled(m));
      const QList<StoreRequest> sent = store().requests();
      QCOMPARE(sent.size(), 1);
      QCOMPARE(sent.first().queryValue(QStringLiteral("search")), params);
      QCOMPARE(sent.first().queryValue(QStringLiteral("page")), QStringLiteral("1"));
      QCOMPARE(sent.first().query.size(), 2);
    }
    // The next page is page 2 of the same expression, not page 1 again.
    DocumentsListCubit c;
    c.getData(QStringLiteral("title:ها"));
    QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading() && c.page() == 1 && !c.data().isEmpty(), 10000);
    store().clearRequests();
    c.loadMoreData(QStringLiteral("title:ها"));
    QTRY_VERIFY_WITH_TIMEOUT(c.page() == 2, 10000);
    QCOMPARE(store().requests().first().queryValue(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(c.data().size(), 2);
  }

  // Loads that overlap: a page 1 always goes out and whatever ran is
  // dropped; the next page follows only the list on screen.
  void overlappingLoads_data() {
    QTest::addColumn<QString>("second");  // what is asked while page 2 is held
    QTest::newRow("new filter during another's page 2") << QStringLiteral("title:در");
    QTest::newRow("refresh or retry during page 2") << QStringLiteral("title:ها");
  }
  void overlappingLoads() {
    QFETCH(QString, second);
    const QString first = QStringLiteral("title:ها");
    storecatalogue::setPageSize(store(), 5);
    DocumentsListCubit c;
    c.getData(first);
    QTRY_VERIFY_WITH_TIMEOUT(c.page() == 1 && c.data().size() == 5 && !c.isLoading(), 10000);
    store().hold("GET", kDocuments, 1);
    c.loadMoreData(first);
    QTRY_COMPARE_WITH_TIMEOUT(store().heldCount(), 1, 10000);
    c.getData(second);
    QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading(), 10000);
    // Page 2 of the first list answers late; it changes nothing.
    store().releaseHeld();
    QTest::qWait(200);
    QCOMPARE(std::get<SearchListSuccess<DocumentsListTag>>(c.state()).params, second);
    DocumentsListCubit fresh;
    fresh.getData(second);
    QTRY_VERIFY_WITH_TIMEOUT(!fresh.data().isEmpty() && !fresh.isLoading(), 10000);
    QCOMPARE(ids(c.data()), ids(fresh.data()));
    QCOMPARE(c.page(), 1);
    // A page of the first filter is no longer asked; the second's page 2 is.
    store().clearRequests();
    if (second != first) {
      c.loadMoreData(first);
      QTest::qWait(100);
      QCOMPARE(store().count("GET", kDocuments), 0);
    }
    c.loadMoreData(second);
    QTRY_COMPARE_WITH_TIMEOUT(c.page(), 2, 10000);
    QCOMPARE(pagesAsked(store(), kDocuments), QStringList{second + QStringLiteral("#2")});
    QCOMPARE(c.data().size(), 10);
  }

  // A category picked while another's page loads: its list alone, and its
  // next page after it; a retry of a failed category reloads that one.
  void categoryPickedMidLoad() {
    storecatalogue::setPageSize(store(), 4);
    CategoriesCubit c;
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<CategoriesSuccessState>(c.state()), 10000);
    QCOMPARE(c.webId(), storecatalogue::openingCategory);
    const auto categories = std::get<CategoriesSuccessState>(c.state()).categories;
    const QString other = categories.at(5).toObject().value(QStringLiteral("web_id")).toString();
    store().hold("GET", QStringLiteral("/v1/web/categories/:id/documents"), 1);
    c.loadMoreData();
    QTRY_COMPARE_WITH_TIMEOUT(store().heldCount(), 1, 10000);
    c.getData(other);
    QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading(), 10000);
    store().releaseHeld();
    QTest::qWait(200);
    const auto &shown = std::get<CategoriesSuccessState>(c.state());
    QCOMPARE(shown.webId, other);
    for (const QJsonValue &d : shown.documents) {
      bool inCategory = false;
      const QJsonObject doc = store().document(d.toObject().value(QStringLiteral("id")).toString());
      for (const QJsonValue &cat : doc.value(QStringLiteral("categories")).toObject().value(QStringLiteral("data")).toArray())
        inCategory = inCategory || cat.toObject().value(QStringLiteral("web_id")).toString() == other;
      QVERIFY2(inCategory, "a document of the category picked before");
    }
    // A failed category is retried as itself.
    store().failWith("GET", QStringLiteral("/v1/web/categories/:id/documents"), 500, {}, 1);
    const QString third = categories.at(7).toObject().value(QStringLiteral("web_id")).toString();
    c.getData(third);
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<CategoriesErrorState>(c.state()), 10000);
    QCOMPARE(std::get<CategoriesErrorState>(c.state()).webId, third);
    QCOMPARE(c.webId(), third);
  }

  // Where a list ends: "total_pages", or without "meta" an empty or short
  // page; every item once, nothing asked after the end.
  void listEnds_data() {
    QTest::addColumn<bool>("meta");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("total_pages") << true << 7;
    QTest::newRow("no meta, short last page") << false << 7;
    QTest::newRow("no meta, page size divides") << false << 0;  // 0: a divisor of the count
    QTest::newRow("total_pages, size divides") << true << 0;
  }
  void listEnds() {
    QFETCH(bool, meta);
    QFETCH(int, pageSize);
    const QString part = QStringLiteral("در جست");
    const int total = titlesWith(store(), part);
    QVERIFY(total > 20);
    if (pageSize == 0)
      for (int d : {10, 8, 5, 4, 2, 1})
        if (total % d == 0) {
          pageSize = d;
          break;
        }
    if (pageSize == 7 && total % 7 == 0) pageSize = 6;
    storecatalogue::setPageSize(store(), pageSize);
    storecatalogue::setPaginationMeta(store(), meta);
    const QString params = QStringLiteral("title:") + part;
    DocumentsListCubit c;
    c.getData(params);
    QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading() && c.page() == 1, 10000);
    leafToEnd(c, params, store());
    const int pages = (total + pageSize - 1) / pageSize;
    // Without "meta" a full last page says nothing: one empty page more.
    const int asked = !meta && total % pageSize == 0 ? pages + 1 : pages;
    QCOMPARE(store().count("GET", kDocuments), asked);
    const QStringList listed = ids(c.data());
    QCOMPARE(listed.size(), total);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), total);
    QVERIFY(c.list().atEnd());
  }

  // An item put at the head of the list between two pages pushes the last
  // item of page 1 onto page 2: it is not listed twice, and nothing is lost.
  void shiftedPageDeduplicated() {
    const QString part = QStringLiteral("در جست");
    const QString params = QStringLiteral("title:") + part;
    storecatalogue::setPageSize(store(), 6);
    DocumentsListCubit c;
    c.getData(params);
    QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading() && c.page() == 1, 10000);
    const QJsonObject newcomer{{QStringLiteral("id"), QStringLiteral("99999")},
                               {QStringLiteral("web_id"), QStringLiteral("99999-new")},
                               {QStringLiteral("title"), QStringLiteral("در جست‌وجوی تازه")}};
    storecatalogue::insertAtHead(store(), kDocuments, newcomer);
    const QString lastOfFirst = ids(c.data()).last();
    c.loadMoreData(params);
    QTRY_COMPARE_WITH_TIMEOUT(c.page(), 2, 10000);
    QCOMPARE(c.list().lastAdded(), 5);
    QCOMPARE(ids(c.data()).count(lastOfFirst), 1);
    leafToEnd(c, params, store());
    const QStringList all = ids(c.data());
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
    QCOMPARE(all.size(), titlesWith(store(), part));
    QVERIFY(!all.contains(QStringLiteral("99999")));
  }

  // Contributors are told apart by "web_id": a repeat on the next page is
  // dropped even with another "id".
  void contributorsByWebId() {
    PagedList list(QStringLiteral("web_id"));
    const PagedList::Ticket one = list.startFirstPage(QStringLiteral("title:"));
    PagedReply first;
    first.items = QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("web_id"), QStringLiteral("a")}},
                             QJsonObject{{QStringLiteral("id"), QStringLiteral("2")}, {QStringLiteral("web_id"), QStringLiteral("b")}}};
    QCOMPARE(list.accept(one, first), PagedList::Outcome::Replaced);
    const auto two = list.startNextPage(QStringLiteral("title:"));
    QVERIFY(two);
    PagedReply second;
    second.items = QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}, {QStringLiteral("web_id"), QStringLiteral("b")}},
                              QJsonObject{{QStringLiteral("id"), QStringLiteral("8")}, {QStringLiteral("web_id"), QStringLiteral("c")}}};
    QCOMPARE(list.accept(*two, second), PagedList::Outcome::Appended);
    QCOMPARE(ids(list.items(), QStringLiteral("web_id")), (QStringList{"a", "b", "c"}));
    QCOMPARE(list.generation(), quint64(1));
  }

  // A failed later page keeps what was listed; the next page is not asked
  // until a page 1 succeeds again.
  void failedLaterPage() {
    storecatalogue::setPageSize(store(), 5);
    DocumentsListCubit c;
    const QString params = QStringLiteral("title:ها");
    c.getData(params);
    QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading() && c.page() == 1, 10000);
    store().failWith("GET", kDocuments, 500, {}, 1);
    c.loadMoreData(params);
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<SearchListError<DocumentsListTag>>(c.state()), 10000);
    QCOMPARE(c.data().size(), 5);
    QCOMPARE(c.page(), 1);
    store().clearRequests();
    c.loadMoreData(params);
    QTest::qWait(100);
    QCOMPARE(store().count("GET", kDocuments), 0);
    c.getData(params);
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<SearchListSuccess<DocumentsListTag>>(c.state()), 10000);
    QCOMPARE(pagesAsked(store(), kDocuments), QStringList{params + QStringLiteral("#1")});
  }
};

LORVENDA_TEST(TestCatalogueHolders)
#include "test_catalogue_holders.moc"
