// lorvenda-store: the local test store as a program of its own.
//   lorvenda-store [--port N] [--app-version V] [--force-update]
//                  [--fault KIND:METHOD:PATTERN[:N]]... [--log-requests]
// Prints "listening on http://127.0.0.1:PORT" as its first line and serves
// until it is stopped. --fault makes an endpoint fail as a real network would,
// e.g. "drop-after-acting:GET:/v1/cart/credit/:id" (the endpoint acts, the
// reply is lost) or "delay:GET:/v1/auth/check:3000"; see
// LocalStore::scriptFromText. --log-requests prints "METHOD path -> status"
// to stderr for every request ("-> dropped", "-> dropped after acting"). LORVENDA_CLIENT_SECRET, LORVENDA_GOOGLE_CLIENT_ID and
// LORVENDA_GOOGLE_CLIENT_SECRET, when set, are the client credentials it accepts.
#include "local_store.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QJsonObject>
#include <cstdio>

int main(int argc, char **argv) {
  // Covers are drawn with QPainter; no display is needed for that.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("lorvenda-store"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("A local fake of the store's REST service."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to bind on 127.0.0.1 (0: a free one)."),
                                      QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption versionOption(QStringLiteral("app-version"),
                                         QStringLiteral("Latest client version to offer."), QStringLiteral("V"));
  const QCommandLineOption forceOption(QStringLiteral("force-update"), QStringLiteral("Make the offered update mandatory."));
  const QCommandLineOption faultOption(
      QStringLiteral("fault"),
      QStringLiteral("Fail an endpoint: KIND:METHOD:PATTERN[:N], KIND one of status (N: the status), "
                     "status-after-acting (N: the status sent after the endpoint acted), malformed, delay (N: ms), "
                     "hold, drop, drop-after-acting (N: how many requests, default all). Repeatable."),
      QStringLiteral("fault"));
  const QCommandLineOption logOption(QStringLiteral("log-requests"),
                                     QStringLiteral("Print \"METHOD path -> status\" for every request to stderr."));
  parser.addOption(portOption);
  parser.addOption(faultOption);
  parser.addOption(logOption);
  parser.addOption(versionOption);
  parser.addOption(forceOption);
  parser.process(app);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    std::fprintf(stderr, "lorvenda-store: --port needs a number from 0 to 65535\n");
    return 2;
  }

  LocalStore store;
  // The sign-in clients accepted: the values the application is started with
  // (scripts/run sets them), else the fixture's dummies.
  QJsonObject clients = store.state(QStringLiteral("oauth_clients")).toObject();
  const std::pair<const char *, const char *> clientSettings[] = {{"LORVENDA_CLIENT_SECRET", "password_secret"},
                                                                  {"LORVENDA_GOOGLE_CLIENT_ID", "google_client_id"},
                                                                  {"LORVENDA_GOOGLE_CLIENT_SECRET", "google_client_secret"}};
  for (const auto &[variable, key] : clientSettings)
    if (!qEnvironmentVariableIsEmpty(variable)) clients.insert(QLatin1String(key), qEnvironmentVariable(variable));
  store.setState(QStringLiteral("oauth_clients"), clients);
  if (parser.isSet(versionOption) || parser.isSet(forceOption)) {
    const QString version = parser.isSet(versionOption) ? parser.value(versionOption) : store.appVersion();
    store.setAppVersion(version, parser.isSet(forceOption) ? 1 : 0);
  }
  for (const QString &fault : parser.values(faultOption)) {
    QString why;
    if (!store.scriptFromText(fault, &why)) {
      std::fprintf(stderr, "lorvenda-store: --fault %s: %s\n", qPrintable(fault), qPrintable(why));
      return 2;
    }
  }
  if (parser.isSet(logOption))
    QObject::connect(&store, &LocalStore::requestAnswered, &store,
                     [](const StoreRequest &request, int status, bool afterActing) {
                       const QByteArray outcome = status ? QByteArray::number(status)
                                                         : QByteArray(afterActing ? "dropped after acting" : "dropped");
                       std::fprintf(stderr, "%s %s -> %s\n", request.method.constData(), request.target.constData(),
                                    outcome.constData());
                       std::fflush(stderr);
                     });
  if (!store.listen(static_cast<quint16>(port))) {
    std::fprintf(stderr, "lorvenda-store: cannot listen: %s\n", qPrintable(store.error()));
    return 1;
  }
  std::printf("listening on %s\n", qPrintable(store.baseUrl()));
  std::fflush(stdout);
  return app.exec();
}
