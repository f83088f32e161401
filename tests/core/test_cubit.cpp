/*
 * Checks that a Cubit over a two-alternative variant updates state() at once but delivers each
 * emitted state to its listeners only after control returns to the event loop, in emit order and
 * with repeats kept. It also checks that a listener tied to an owner stops when the owner is
 * deleted, and that a listener which deletes the cubit ends all further deliveries.
 */
#include "common/test_registry.h"
#include "core/cubit.h"

#include <QTest>
#include <variant>

namespace {
struct Idle {};
struct Busy { int n = 0; };
using S = std::variant<Idle, Busy>;
class Counter : public Cubit<S> {
public:
  Counter() : Cubit<S>(Idle{}) {}
};
}  // namespace

class TestCubit : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void deliversEveryStateInOrderAfterReturningToTheLoop() {
    Counter c;
    QList<int> seen;
    // Idle is recorded as -1 and Busy as its n, so the whole delivery order can be compared as one
    // list.
    c.listen([&](const S &s) { seen << (std::holds_alternative<Busy>(s) ? std::get<Busy>(s).n : -1); });
    c.emit(Busy{1});
    c.emit(Busy{1});  // equal states are delivered too
    c.emit(Idle{});
    c.emit(Busy{2});
    QVERIFY(seen.isEmpty());  // nothing before the loop runs
    QVERIFY(std::holds_alternative<Busy>(c.state()));
    // QTRY_COMPARE spins the event loop until the queued deliveries arrive or it times out.
    QTRY_COMPARE(seen, (QList<int>{1, 1, -1, 2}));
  }
  void ownedListenerDroppedWithItsOwner() {
    Counter c;
    int hits = 0;
    auto *owner = new QObject;
    c.listen([&](const S &) { ++hits; }, owner);
    c.emit(Busy{1});
    QTRY_COMPARE(hits, 1);
    delete owner;
    c.emit(Busy{2});
    // The wait gives the loop time to deliver Busy{2}; hits staying at 1 shows the listener was
    // dropped with its owner.
    QTest::qWait(20);
    QCOMPARE(hits, 1);
  }
  void listenerMayDestroyTheCubit() {
    auto *c = new Counter;
    int hits = 0;
    // The first listener deletes the cubit on the first delivery, so neither the second listener
    // nor the second state is ever counted, leaving hits at 1.
    c->listen([&](const S &) { ++hits; delete c; });
    c->listen([&](const S &) { ++hits; });
    c->emit(Busy{1});
    c->emit(Busy{2});
    QTest::qWait(20);
    QCOMPARE(hits, 1);
  }
};

LORVENDA_TEST(TestCubit)
#include "test_cubit.moc"
