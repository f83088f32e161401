/*
 * Tests Injector, which binds one instance per type either eagerly or lazily, and AppScope, which
 * builds each registered holder on first look-up and destroys them newest first. Each Holder<N>
 * writes "make N" and "drop N" into a shared journal, so the tests compare construction and
 * destruction order as plain string lists. init clears the journal before every test function, so
 * each test sees only its own entries.
 */
#include "common/test_registry.h"
#include "core/app_scope.h"
#include "core/injector.h"

#include <QObject>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace {
// Shared by every Holder instantiation and cleared in init; the expected lists in the tests depend
// on that reset.
QStringList journal;

template <int N>
struct Holder : QObject {
  Holder() { journal << QStringLiteral("make %1").arg(N); }
  ~Holder() override { journal << QStringLiteral("drop %1").arg(N); }
};
using A = Holder<1>;
using B = Holder<2>;
using C = Holder<3>;

// Maps a letter to its holder type so data rows can list look-ups as strings; any other name does
// nothing.
template <typename Scope>
void obtainByName(Scope &scope, const QString &name) {
  // The template keyword is required because scope has a dependent type.
  if (name == QLatin1String("A")) (void)scope.template get<A>();
  if (name == QLatin1String("B")) (void)scope.template get<B>();
  if (name == QLatin1String("C")) (void)scope.template get<C>();
}
}  // namespace

class TestInjector : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { journal.clear(); }

  void eagerAndLazyBindings_data() {
    QTest::addColumn<bool>("lazy");
    QTest::addColumn<QStringList>("afterBind");
    QTest::newRow("single instance, at once") << false << QStringList{"make 1"};
    QTest::newRow("single instance, lazy") << true << QStringList{};
  }
  void eagerAndLazyBindings() {
    QFETCH(bool, lazy);
    QFETCH(QStringList, afterBind);
    Injector injector;
    // Constructing an Injector makes it the one instance() returns; injectorGoneClearsInstance
    // checks that destroying it resets this to null.
    QCOMPARE(Injector::instance(), &injector);
    auto factory = [] { return std::make_unique<A>(); };
    if (lazy)
      injector.bindLazySingleton<A>(factory);
    else
      injector.bindSingleton<A>(factory);
    // An eager binding calls its factory at once and logs "make 1"; a lazy one leaves the journal
    // empty until the first get.
    QCOMPARE(journal, afterBind);
    QCOMPARE(injector.isCreated<A>(), !lazy);
    A *first = injector.get<A>();
    QVERIFY(first);
    QCOMPARE(injector.get<A>(), first);
    // Two gets give one pointer and one "make 1", so the factory ran exactly once.
    QCOMPARE(journal, QStringList{"make 1"});
  }

  void faultyBindingsGiveNull_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("nothing bound") << 0;
    QTest::newRow("factory throws") << 1;
    QTest::newRow("factory gives nothing") << 2;
  }
  void faultyBindingsGiveNull() {
    QFETCH(int, kind);
    Injector injector;
    // Kind 0 binds nothing, 1 binds a throwing factory and 2 binds one returning an empty pointer;
    // each case must end in a null get with nothing marked as created, and the throw must not
    // escape get.
    if (kind == 1) injector.bindLazySingleton<A>([]() -> std::unique_ptr<A> { throw std::runtime_error("no"); });
    if (kind == 2) injector.bindLazySingleton<A>([] { return std::unique_ptr<A>(); });
    QCOMPARE(injector.get<A>(), nullptr);
    QVERIFY(!injector.isCreated<A>());
  }

  void factoryAskingForItselfGetsNull() {
    Injector injector;
    bool innerWasNull = false;
    injector.bindLazySingleton<A>([&] {
      // A get for A made from inside A's own factory returns null rather than recursing.
      innerWasNull = injector.get<A>() == nullptr;
      return std::make_unique<A>();
    });
    QVERIFY(injector.get<A>());
    QVERIFY(innerWasNull);
    QCOMPARE(journal, QStringList{"make 1"});
  }

  void secondBindingIsIgnored() {
    Injector injector;
    injector.bindLazySingleton<A>([] { return std::make_unique<A>(); });
    bool secondUsed = false;
    // bindSingleton is eager, yet with A already bound its factory is never called, so the first
    // binding wins.
    injector.bindSingleton<A>([&secondUsed] {
      secondUsed = true;
      return std::make_unique<A>();
    });
    QVERIFY(!secondUsed);
    QVERIFY(!injector.isCreated<A>());
    QVERIFY(injector.get<A>());
    QVERIFY(!secondUsed);
  }

  void injectorGoneClearsInstance() {
    { Injector injector; }
    QCOMPARE(Injector::instance(), nullptr);
  }

  // Application scope: nothing is made before it is looked up, then in the
  // order of the look-ups, and destroyed newest first.
  void scopeCreatesOnLookUpAndDestroysInReverse_data() {
    QTest::addColumn<QStringList>("lookUps");
    QTest::addColumn<QStringList>("journalAtEnd");
    QTest::newRow("in order") << QStringList{"A", "B", "C"}
                              << QStringList{"make 1", "make 2", "make 3", "drop 3", "drop 2", "drop 1"};
    // Worked case: C is made, then A, and the second C reuses the first, while B is never made;
    // destruction then runs A before C.
    QTest::newRow("out of order, one never asked") << QStringList{"C", "A", "C"}
                                                    << QStringList{"make 3", "make 1", "drop 1", "drop 3"};
    QTest::newRow("none") << QStringList{} << QStringList{};
  }
  void scopeCreatesOnLookUpAndDestroysInReverse() {
    QFETCH(QStringList, lookUps);
    QFETCH(QStringList, journalAtEnd);
    {
      AppScope scope;
      scope.registerFactory<A>([] { return std::make_unique<A>(); });
      scope.registerFactory<B>([] { return std::make_unique<B>(); });
      scope.registerFactory<C>([] { return std::make_unique<C>(); });
      QVERIFY(journal.isEmpty());
      for (const QString &name : lookUps) obtainByName(scope, name);
      QCOMPARE(scope.isCreated<A>(), lookUps.contains(QStringLiteral("A")));
      QCOMPARE(scope.isCreated<B>(), lookUps.contains(QStringLiteral("B")));
    }
    QCOMPARE(journal, journalAtEnd);
  }

  void scopeFactoryMayUseAnotherHolder() {
    {
      AppScope scope;
      scope.registerFactory<A>([] { return std::make_unique<A>(); });
      scope.registerFactory<B>([&scope] {
        (void)scope.get<A>();
        return std::make_unique<B>();
      });
      // Getting B runs B's factory, which looks up A first, so A is made before B.
      QVERIFY(scope.get<B>());
      QCOMPARE(scope.get<C>(), nullptr);  // never registered
    }
    // A was made first, inside B's factory, so it goes last.
    QCOMPARE(journal, (QStringList{"make 1", "make 2", "drop 2", "drop 1"}));
  }

  // instance() returns the same process-wide scope on every call.
  void processScopeIsOne() { QCOMPARE(&AppScope::instance(), &AppScope::instance()); }
};

LORVENDA_TEST(TestInjector)
#include "test_injector.moc"
