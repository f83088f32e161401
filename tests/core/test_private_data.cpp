// The preference file and the data folder: a file that cannot be read is
// never overwritten, nothing is written through a link or blocks on a FIFO,
// the keyring keeps one token per data folder, and a fresh data folder is
// the user's alone.
#include "common/fake_keyring.h"
#include "common/test_registry.h"
#include "core/settings.h"
#include "core/token_store.h"
#include "my_app.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <linux/capability.h>
#include <memory>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Root reads every file whatever its mode. For as long as this lives, this
// thread does without the capabilities that allow it, so a file of mode 000
// is unreadable here as it is for anyone else.
class WithoutReadOverride {
public:
  WithoutReadOverride() {
    if (::geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutReadOverride() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }

private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

mode_t typeOf(const QString &path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

mode_t modeOf(const QString &path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
}  // namespace

class TestPrivateData : public QObject {
  Q_OBJECT
  std::shared_ptr<FakeKeyring> keyring_;
  SharedPreferencesManager &prefs() { return SharedPreferencesManager::instance(); }
  void open(const QString &dir) {
    prefs().resetForTests();
    QCoro::waitFor(prefs().init(dir));
  }

private Q_SLOTS:
  void init() {
    keyring_ = std::make_shared<FakeKeyring>();
    TokenStore::setBackend(keyring_);
  }
  void cleanup() {
    prefs().resetForTests();
    TokenStore::setBackend(nullptr);
  }

  // A preference file that is there but cannot be read stays byte for byte
  // as it was, even with a token waiting in the keyring: nothing is taken
  // in, nothing saved, and the store says why.
  void unreadableFileIsNeverOverwritten() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const QByteArray before = "{\"user\":\"{\\\"id\\\":\\\"7\\\"}\",\"lang\":\"fa\",\"locale\":\"en_US\"}";
    QVERIFY(writeFile(path, before));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    keyring_->entries.insert(TokenStore::entryKey(dir.path()), QStringLiteral("kept-in-keyring"));
    {
      WithoutReadOverride unprivileged;
      QFile probe(path);
      if (probe.open(QIODevice::ReadOnly)) QSKIP("this process reads files of mode 000");
      open(dir.path());
    }
    QVERIFY(!prefs().lastError().isEmpty());
    QVERIFY(!prefs().isWritable());
    QVERIFY(!prefs().getString(QStringLiteral("token")).has_value());
    prefs().setString(QStringLiteral("lang"), QStringLiteral("en"));
    prefs().clear();
    QCoro::waitFor(prefs().flush());
    QTest::qWait(50);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readAll(path), before);
    QCOMPARE(keyring_->entries.value(TokenStore::entryKey(dir.path())), QStringLiteral("kept-in-keyring"));
  }

  // In the file's place: a link, a FIFO, a folder. The start is refused at
  // once (a FIFO does not hold it), and what is there stays untouched.
  void onlyARegularFileIsRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << QStringLiteral("link");
    QTest::newRow("dangling symbolic link") << QStringLiteral("dangling");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("folder");
  }
  void onlyARegularFileIsRead() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const QString target = elsewhere.filePath(QStringLiteral("target.json"));
    const QByteArray targetBytes = R"({"lang":"fa"})";
    if (kind == QLatin1String("link")) {
      QVERIFY(writeFile(target, targetBytes));
      QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("dangling")) {
      QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("fifo")) {
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
      QVERIFY(QDir().mkdir(path));
    }
    QElapsedTimer clock;
    clock.start();
    open(dir.path());
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(!prefs().lastError().isEmpty());
    prefs().setString(QStringLiteral("lang"), QStringLiteral("en"));
    QCoro::waitFor(prefs().flush());
    QTest::qWait(50);
    const QFileInfo info(path);
    QCOMPARE(info.isSymLink(), kind == QLatin1String("link") || kind == QLatin1String("dangling"));
    if (kind == QLatin1String("link")) QCOMPARE(readAll(target), targetBytes);
    if (kind == QLatin1String("dangling")) QVERIFY(!QFileInfo::exists(target));
    if (kind == QLatin1String("fifo")) QVERIFY(S_ISFIFO(typeOf(path)));
    if (kind == QLatin1String("folder")) QVERIFY(info.isDir());
  }

  // A link put in the file's place while the store runs is replaced by a
  // regular file of the data folder; its target is not written.
  void saveReplacesALinkInsteadOfWritingThroughIt() {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    open(dir.path());
    QVERIFY(prefs().isWritable());
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    const QString target = elsewhere.filePath(QStringLiteral("target.json"));
    QVERIFY(writeFile(target, "outside"));
    QFile::remove(path);
    QVERIFY(QFile::link(target, path));
    prefs().setString(QStringLiteral("lang"), QStringLiteral("en"));
    QCoro::waitFor(prefs().flush());
    QCOMPARE(readAll(target), QByteArray("outside"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("lang")).toString(),
             QStringLiteral("en"));
    QCOMPARE(modeOf(path), mode_t(0600));
    // No half-written file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("preferences.json")});
  }

  // Two data folders, one keyring: each folder keeps its own token, and a
  // folder without one adopts none.
  void dataFoldersKeepSeparateTokens() {
    QTemporaryDir a;
    QTemporaryDir b;
    open(a.path());
    prefs().setString(QStringLiteral("token"), QStringLiteral("token-a"));
    QCoro::waitFor(prefs().flush());
    // With a keyring the token is not in the file.
    QVERIFY(!readAll(a.filePath(QStringLiteral("preferences.json"))).contains("token-a"));

    open(b.path());
    QVERIFY(!prefs().getString(QStringLiteral("token")).has_value());
    prefs().setString(QStringLiteral("token"), QStringLiteral("token-b"));
    QCoro::waitFor(prefs().flush());

    open(a.path());
    QCOMPARE(prefs().getString(QStringLiteral("token")).value_or(QString()), QStringLiteral("token-a"));
    prefs().remove(QStringLiteral("token"));  // sign-out in A
    QCoro::waitFor(prefs().flush());

    open(b.path());
    QCOMPARE(prefs().getString(QStringLiteral("token")).value_or(QString()), QStringLiteral("token-b"));
    QCOMPARE(keyring_->entries.size(), 1);
    QVERIFY(TokenStore::entryKey(a.path()) != TokenStore::entryKey(b.path()));
    // The same folder named another way is the same entry.
    QCOMPARE(TokenStore::entryKey(a.path() + QStringLiteral("/./")), TokenStore::entryKey(a.path()));
  }

  // The file is read at once and the keyring after it; the start waits for
  // the keyring only when a stored user's token may be there, and the file's
  // own token outranks the keyring's.
  void keyringIsAskedAfterTheFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("waits");
    QTest::addColumn<QString>("token");
    QTest::newRow("user, token in the keyring") << QByteArray(R"({"user":"{}"})") << true << QStringLiteral("kept");
    QTest::newRow("user and token in the file") << QByteArray(R"({"user":"{}","token":"filed"})") << false
                                                << QStringLiteral("filed");
    QTest::newRow("no user") << QByteArray("{}") << false << QStringLiteral("kept");
  }
  void keyringIsAskedAfterTheFile() {
    QFETCH(QByteArray, file);
    QFETCH(bool, waits);
    QFETCH(QString, token);
    QTemporaryDir data;
    QVERIFY(writeFile(data.filePath(QStringLiteral("preferences.json")), file));
    keyring_->entries.insert(TokenStore::entryKey(data.path()), QStringLiteral("kept"));
    prefs().resetForTests();
    prefs().load(data.path());
    QVERIFY(prefs().isReady());
    QCOMPARE(prefs().tokenMayBeInKeyring(QStringLiteral("user")), waits);
    if (waits) QVERIFY(!prefs().getString(QStringLiteral("token")).has_value());
    QCoro::waitFor(prefs().readToken());
    QCOMPARE(prefs().getString(QStringLiteral("token")).value_or(QString()), token);
    QVERIFY(!prefs().tokenMayBeInKeyring(QStringLiteral("user")));
  }

  void integerPreferenceOutOfRangeReadsAsAbsent_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("value");
    QTest::newRow("small") << QByteArray("2") << true << qint64(2);
    QTest::newRow("negative") << QByteArray("-7") << true << qint64(-7);
    QTest::newRow("2^53") << QByteArray("9007199254740992") << true << qint64(9007199254740992LL);
    QTest::newRow("9.3e18") << QByteArray("9.3e18") << false << qint64(0);
    QTest::newRow("-9.3e18") << QByteArray("-9.3e18") << false << qint64(0);
    QTest::newRow("1e308") << QByteArray("1e308") << false << qint64(0);
    QTest::newRow("text") << QByteArray("\"3\"") << false << qint64(0);
  }
  void integerPreferenceOutOfRangeReadsAsAbsent() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, present);
    QFETCH(qint64, value);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("preferences.json")), "{\"12-fontSize\":" + stored + "}"));
    open(dir.path());
    const std::optional<qint64> read = prefs().getInt(QStringLiteral("12-fontSize"));
    QCOMPARE(read.has_value(), present);
    if (present) QCOMPARE(*read, value);
  }

  // A fresh data folder and everything the start puts in it are the user's alone.
  void freshDataFolderIsPrivate() {
    QTemporaryDir parent;
    const QString data = parent.filePath(QStringLiteral("new/data"));
    qputenv("LORVENDA_DATA_DIR", QFile::encodeName(data));
    const QString folder = settings::dataDir();
    qunsetenv("LORVENDA_DATA_DIR");
    QCOMPARE(folder, data);
    QCOMPARE(modeOf(folder), mode_t(0700));

    open(folder);
    prefs().setString(QStringLiteral("lang"), QStringLiteral("fa"));
    QCoro::waitFor(prefs().flush());
    {
      BookDatabase db(QDir(folder).filePath(QStringLiteral("lorvenda.db")));
      QVERIFY(QCoro::waitFor(db.database())->isOpen());
      // A write, so the journal files exist.
      QVERIFY(QCoro::waitFor(db.insertBook(QStringLiteral("1"), QStringLiteral("t"), QStringLiteral("2"))).ok());
      const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
      QVERIFY2(files.contains(QStringLiteral("lorvenda.db-wal")), qPrintable(files.join(QLatin1Char(' '))));
      for (const QString &name : files) QVERIFY2(modeOf(QDir(folder).filePath(name)) == 0600, qPrintable(name));
      QCOMPARE(files.size(), 4);  // preferences, database, -wal, -shm
    }
  }

  // Whatever the application writes once its process is prepared (archives,
  // covers, extracted books) is the user's alone: a child process shows it.
  void filesTheApplicationWritesArePrivate() {
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LORVENDA_TEST_CLASS"), QStringLiteral("PrivateFilesChild"));
    env.insert(QStringLiteral("LORVENDA_PRIVATE_CHILD_DIR"), dir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("12.zip"))), mode_t(0600));
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("images"))), mode_t(0700));
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("images/12.jpg"))), mode_t(0600));
  }

  // An existing database that others could read becomes private when opened.
  void existingDatabaseIsNarrowed() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lorvenda.db"));
    {
      BookDatabase db(path);
      QVERIFY(QCoro::waitFor(db.database())->isOpen());
    }
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    BookDatabase db(path);
    QVERIFY(QCoro::waitFor(db.database())->isOpen());
    QCOMPARE(modeOf(path), mode_t(0600));
  }
};

// The child of filesTheApplicationWritesArePrivate: prepares its process as
// main does, then writes an archive and a cover the plain way.
class PrivateFilesChild : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void run() {
    const QString dir = qEnvironmentVariable("LORVENDA_PRIVATE_CHILD_DIR");
    if (dir.isEmpty()) QSKIP("runs only as the child of TestPrivateData::filesTheApplicationWritesArePrivate");
    AppWindow::prepareProcess();
    QVERIFY(writeFile(QDir(dir).filePath(QStringLiteral("12.zip")), "PK"));
    QVERIFY(QDir(dir).mkpath(QStringLiteral("images")));
    QVERIFY(writeFile(QDir(dir).filePath(QStringLiteral("images/12.jpg")), "\xFF\xD8\xFF"));
  }
};

LORVENDA_TEST(TestPrivateData)
LORVENDA_TEST(PrivateFilesChild)
#include "test_private_data.moc"
