// The source tree keeps its shape: layers include only downwards (screens →
// services → core), no two parts include each other, and the README names
// exactly the test areas that exist.
#include "common/test_registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {
QString layerOf(const QString &relative) { return relative.section(QLatin1Char('/'), 0, 0); }
QString sourceDir() { return qEnvironmentVariable("LORVENDA_SOURCE_DIR"); }

// What each layer below src/ may include besides itself.
const QHash<QString, QSet<QString>> &allowed() {
  static const QHash<QString, QSet<QString>> rules{
      {QStringLiteral("core"), {}},
      {QStringLiteral("data"), {QStringLiteral("core")}},
      {QStringLiteral("utils"), {QStringLiteral("core"), QStringLiteral("data")}},
      {QStringLiteral("services"), {QStringLiteral("core"), QStringLiteral("data"), QStringLiteral("utils")}},
      {QStringLiteral("widgets"),
       {QStringLiteral("core"), QStringLiteral("data"), QStringLiteral("utils"), QStringLiteral("services")}},
      {QStringLiteral("screens"),
       {QStringLiteral("core"), QStringLiteral("data"), QStringLiteral("utils"), QStringLiteral("services"),
        QStringLiteral("widgets")}},
      {QStringLiteral("routing"),
       {QStringLiteral("core"), QStringLiteral("data"), QStringLiteral("utils"), QStringLiteral("services"),
        QStringLiteral("widgets"), QStringLiteral("screens")}},
  };
  return rules;
}

// Project includes of every source file below src/, by file path relative to src/.
QHash<QString, QStringList> includesBySource() {
  QHash<QString, QStringList> out;
  const QString src = sourceDir() + QStringLiteral("/src");
  static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                          QRegularExpression::MultilineOption);
  QDirIterator it(src, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(f.readAll());
    QStringList found;
    for (auto m = include.globalMatch(text); m.hasNext();) {
      const QString target = m.next().captured(1);
      if (QFileInfo::exists(src + QLatin1Char('/') + target)) found << target;
    }
    out.insert(QDir(src).relativeFilePath(path), found);
  }
  return out;
}

// A header, its source and its private header ("_p") are one part.
QString partOf(const QString &relative) {
  QString part = relative.section(QLatin1Char('.'), 0, 0);
  if (part.endsWith(QLatin1String("_p"))) part.chop(2);
  return part;
}
}  // namespace

class TestProjectLayout : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    if (sourceDir().isEmpty()) QSKIP("LORVENDA_SOURCE_DIR is not set");
  }

  void layersIncludeOnlyDownwards() {
    QStringList wrong;
    const auto includes = includesBySource();
    QVERIFY(!includes.isEmpty());
    for (auto it = includes.cbegin(); it != includes.cend(); ++it) {
      const QString layer = layerOf(it.key());
      if (!allowed().contains(layer)) continue;
      for (const QString &target : it.value()) {
        const QString to = layerOf(target);
        if (to != layer && !allowed().value(layer).contains(to)) wrong << it.key() + QStringLiteral(" → ") + target;
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
  }

  // A part is a header with its source; two parts of different folders never
  // include each other (the layouts of one screen may).
  void noTwoPartsIncludeEachOther() {
    QHash<QString, QSet<QString>> uses;
    const auto includes = includesBySource();
    for (auto it = includes.cbegin(); it != includes.cend(); ++it)
      for (const QString &target : it.value())
        if (partOf(target) != partOf(it.key())) uses[partOf(it.key())].insert(partOf(target));
    QStringList pairs;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
      for (const QString &other : it.value())
        if (it.key() < other && uses.value(other).contains(it.key()) &&
            it.key().section(QLatin1Char('/'), 0, -2) != other.section(QLatin1Char('/'), 0, -2))
          pairs << it.key() + QStringLiteral(" ↔ ") + other;
    QVERIFY2(pairs.isEmpty(), qPrintable(pairs.join(QLatin1Char('\n'))));
  }

  // The README's list of test areas is the list of areas that have tests.
  void readmeNamesTheTestAreasThatExist() {
    QFile readme(sourceDir() + QStringLiteral("/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll()).simplified();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("one QtTest executable per area: ([a-z, ]+)\\)")).match(text);
    QVERIFY2(m.hasMatch(), "the README lists no test areas");
    QStringList listed = m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &area : listed) area = area.trimmed();

    QStringList existing;
    const QDir tests(sourceDir() + QStringLiteral("/tests"));
    for (const QString &area : tests.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (area == QLatin1String("common") || area == QLatin1String("store") || area == QLatin1String("screens")) continue;
      if (!QDir(tests.filePath(area)).entryList({QStringLiteral("*.cpp")}, QDir::Files).isEmpty()) existing << area;
    }
    std::sort(listed.begin(), listed.end());
    std::sort(existing.begin(), existing.end());
    QCOMPARE(listed, existing);
  }
};

LORVENDA_TEST(TestProjectLayout)
#include "test_project_layout.moc"
