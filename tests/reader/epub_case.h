#pragma once
// What the EPUB screen tests set up for each case: the test environment, a
// book store and a folder of their own, and a 1280 x 800 window in English;
// with the looks at the store and the page box they share.
#include "common/test_env.h"
#include "core/localization.h"
#include "library/book_db_fixture.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace readertest {

class EpubCase {
protected:
  // False when the window did not show.
  [[nodiscard]] bool setUpCase() {
    env = std::make_unique<testenv::Environment>();
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
    db = std::make_unique<BookDbFixture>();
    dir = std::make_unique<QTemporaryDir>();
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }
  // Once the case's screens are gone; `settleNetwork`: let their replies
  // land before the store closes.
  void tearDownCase(bool settleNetwork) {
    db->db().drain();
    window.reset();
    if (settleNetwork) testenv::settleNetwork();
    db.reset();
    dir.reset();
    env.reset();
  }

  // Writes `epub` as `name` in the case's folder; its path, empty on failure.
  QString write(const QString &name, const QByteArray &epub) {
    const QString path = dir->filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(epub);
    return path;
  }
  // The position stored for `key`; invalid without a row.
  QVariant storedPosition(const QString &key) {
    const QList<DbRow> rows = db->rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {key.toLongLong()});
    return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("lastPage"));
  }
  // Lets started database work and its rebuilds finish.
  void idle() {
    db->db().drain();
    QTest::qWait(20);
    db->db().drain();
    QCoreApplication::processEvents();
  }
  // The page box's text without its direction isolates.
  static QString pageBox(ReaderChrome *chrome) {
    QString text = chrome->bottomBar()->pageBox()->text();
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
  }

  std::unique_ptr<testenv::Environment> env;
  std::unique_ptr<BookDbFixture> db;
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<QWidget> window;
};

}  // namespace readertest
