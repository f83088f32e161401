#pragma once
// A state holder: one current state, every emitted state delivered to every
// listener in order, after the emitting code has returned to the event loop.

#include <QObject>
#include <QPointer>
#include <QMetaObject>
#include <deque>
#include <functional>
#include <map>
#include <utility>

class CubitBase : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~CubitBase() override = default;
Q_SIGNALS:
  // Fires once per delivered state (after the listeners ran), for views that
  // only need "something changed".
  void stateDelivered();
};

template <typename State>
class Cubit : public CubitBase {
public:
  using StateType = State;
  using Listener = std::function<void(const State &)>;

  explicit Cubit(State initial, QObject *parent = nullptr)
      : CubitBase(parent), state_(std::move(initial)) {}

  [[nodiscard]] const State &state() const { return state_; }

  // Replaces the state now; listeners hear of it from the event loop.
  void emit(State next) {
    state_ = next;
    pending_.push_back(std::move(next));
    if (!flushQueued_) {
      flushQueued_ = true;
      QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }
  }

  // Registers a listener; returns a handle for unlisten(). A listener owned by
  // a QObject is dropped when that object is destroyed.
  int listen(Listener fn, QObject *owner = nullptr) {
    const int id = nextId_++;
    listeners_.emplace(id, Entry{std::move(fn), QPointer<QObject>(owner), owner != nullptr});
    return id;
  }
  void unlisten(int id) { listeners_.erase(id); }

private:
  struct Entry {
    Listener fn;
    QPointer<QObject> owner;
    bool owned;
  };

  void flush() {
    flushQueued_ = false;
    QPointer<QObject> self(this);
    while (!pending_.empty()) {
      State s = std::move(pending_.front());
      pending_.pop_front();
      // Copy the ids first: a listener may add or remove listeners.
      std::vector<int> ids;
      ids.reserve(listeners_.size());
      for (const auto &[id, e] : listeners_) ids.push_back(id);
      for (int id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;
        if (it->second.owned && it->second.owner.isNull()) {
          listeners_.erase(it);
          continue;
        }
        auto fn = it->second.fn;  // the listener may unlisten itself
        fn(s);
        if (!self) return;
      }
      Q_EMIT stateDelivered();
      if (!self) return;
    }
  }

  State state_;
  std::deque<State> pending_;
  std::map<int, Entry> listeners_;
  int nextId_ = 1;
  bool flushQueued_ = false;
};
