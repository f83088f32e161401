#pragma once
// One client connection of the local test store: reads HTTP/1.1 requests
// (request line, headers, a Content-Length body), hands each to the store,
// and writes the reply when the store gives it. Requests are taken one at a
// time; a pipelined next request waits until the current one is answered. A
// request that is begun but not finished within the store's request time-out
// is answered 408 and the connection closed.

#include <QByteArray>
#include <QObject>
#include <QPointer>

class LocalStore;
class QTcpSocket;
class QTimer;
struct StoreReply;

class StoreConnection final : public QObject {
  Q_OBJECT
public:
  static constexpr qsizetype kMaxHeaderBytes = 32 * 1024;
  static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;

  StoreConnection(QTcpSocket *socket, LocalStore *store, int requestTimeoutMs);

  // Sends the reply to the current request, then reads the next one or closes.
  void reply(const StoreReply &reply);
  // Closes the connection without an answer.
  void drop();
  [[nodiscard]] bool awaitingReply() const { return busy_; }

private:
  void readMore();
  void processBuffer();
  void refuse(int status, const QByteArray &reason);
  void write(const StoreReply &reply, bool close);

  void timeOut();

  QTcpSocket *socket_;
  QPointer<LocalStore> store_;
  QTimer *idle_;  // runs while a request is half-sent
  QByteArray buffer_;
  bool busy_ = false;
  bool headOnly_ = false;
  bool closeAfterReply_ = false;
  bool closing_ = false;
};
