#include "core/fonts.h"

#include "core/localization.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QtDebug>
#include <fontconfig/fontconfig.h>
#include <thread>

namespace {
struct Face {
  const char *logical;
  const char *file;
  QChar::Script script;  // a script needing OpenType tables that this face draws
  bool reader = false;   // a book face of the readers
  bool start = false;    // drawn by the first screens
  // For a fallback: the interface language whose own texts need it, so a
  // first screen in that language has it from its first frame.
  const char *language = nullptr;
};
// The interface families, then the faces that draw the scripts they lack:
// Cyrillic (Roboto, whose Latin the interface faces share) and Gurmukhi.
constexpr Face kFaces[] = {
    {"sans", ":/assets/fonts/Vazirmatn-Regular.ttf", QChar::Script_Arabic, false, true},
    {"sans", ":/assets/fonts/Vazirmatn-Bold.ttf", QChar::Script_Arabic, false, true},
    {"yekan", ":/assets/fonts/Vazirmatn-FD-Regular.ttf", QChar::Script_Arabic, false, true},
    {"yekan", ":/assets/fonts/Vazirmatn-FD-Bold.ttf", QChar::Script_Arabic, false, true},
    {"dana", ":/assets/fonts/Vazirmatn-RD-Regular.ttf", QChar::Script_Arabic},
    {"dana", ":/assets/fonts/Vazirmatn-RD-Bold.ttf", QChar::Script_Arabic},
    // The reader's book faces (open fonts standing in for the families the readers offer).
    {"zar", ":/assets/fonts/Amiri-Regular.ttf", QChar::Script_Arabic, true},
    {"zar", ":/assets/fonts/Amiri-Bold.ttf", QChar::Script_Arabic, true},
    {"nazanin", ":/assets/fonts/NotoNaskhArabic-Regular.ttf", QChar::Script_Arabic, true},
    {"nazanin", ":/assets/fonts/NotoNaskhArabic-Bold.ttf", QChar::Script_Arabic, true},
    {"badr", ":/assets/fonts/Scheherazade-Regular.ttf", QChar::Script_Arabic, true},
    {"badr", ":/assets/fonts/Scheherazade-Bold.ttf", QChar::Script_Arabic, true},
    {"mitra", ":/assets/fonts/Lateef-Regular.ttf", QChar::Script_Arabic, true},
    {"mitra", ":/assets/fonts/Lateef-Bold.ttf", QChar::Script_Arabic, true},
    {nullptr, ":/assets/fonts/Roboto-Regular.ttf", QChar::Script_Unknown, false, false, "ru"},
    {nullptr, ":/assets/fonts/Roboto-Bold.ttf", QChar::Script_Unknown, false, false, "ru"},
    {nullptr, ":/assets/fonts/Lohit-Gurmukhi.ttf", QChar::Script_Gurmukhi, false, false, "pa"},
};
constexpr int kFaceCount = int(sizeof(kFaces) / sizeof(kFaces[0]));
QHash<QString, QString> &families() {
  static QHash<QString, QString> map;
  return map;
}
// The family each registered fallback file added, by its place in kFaces.
QHash<int, QString> &fallbackFamilies() {
  static QHash<int, QString> map;
  return map;
}
QStringList &fallbackList() {
  static QStringList list;
  return list;
}
bool &registered(int face) {
  static bool done[kFaceCount] = {};
  return done[face];
}
// Lower-cased names of every bundled family, and the scripts they draw.
QSet<QString> &bundledNames() {
  static QSet<QString> names;
  return names;
}
QSet<int> &bundledScripts() {
  static QSet<int> scripts;
  return scripts;
}

// Qt looks for a face for each script in the order of a font's families and
// notes every face it passes over for lacking that script's tables, also
// when a later bundled face draws the text. Those notes say nothing wrong;
// text that no face draws still shows (and is tested) as empty boxes.
QtMessageHandler previousHandler = nullptr;
void quietFallbackNotes(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (type == QtWarningMsg && fonts::isFallbackNote(message)) return;
  if (previousHandler) previousHandler(type, context, message);
}

// Once per process: a second handler would pass the notes to itself.
void quietenFallbackNotes() {
  static bool quiet = false;
  if (quiet) return;
  quiet = true;
  previousHandler = qInstallMessageHandler(quietFallbackNotes);
}

// The worker reading the system's font configuration ahead; joined at exit
// if no face was registered before.
std::thread &configReader() {
  struct Worker {
    std::thread thread;
    ~Worker() {
      if (thread.joinable()) thread.join();
    }
  };
  static Worker worker;
  return worker.thread;
}

// The library reads its configuration once per thread that finds none yet,
// and keeps the first one read: a face registered while the worker still
// reads would read it all again here. Waiting costs less.
void awaitSystemConfig() {
  std::thread &worker = configReader();
  if (worker.joinable()) worker.join();
}

// Registers the faces `wanted` picks that are not registered yet, and points
// the logical names at their faces and at the fallbacks registered so far.
template <typename Wanted>
void registerFaces(Wanted wanted) {
  quietenFallbackNotes();
  awaitSystemConfig();
  QStringList added;
  bool fallbackAdded = false;
  for (int i = 0; i < kFaceCount; ++i) {
    const Face &f = kFaces[i];
    if (registered(i) || !wanted(f)) continue;
    registered(i) = true;
    // Straight from the resource: the bytes are not copied.
    const QByteArray bytes = QResource(QString::fromLatin1(f.file)).uncompressedData();
    const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList fams = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (fams.isEmpty()) {
      qWarning() << "Fonts: cannot load" << f.file;
      continue;
    }
    bundledNames().insert(fams.first().toLower());
    if (f.script != QChar::Script_Unknown) bundledScripts().insert(int(f.script));
    if (!f.logical) {
      fallbackFamilies().insert(i, fams.first());
      fallbackAdded = true;
      continue;
    }
    const QString logical = QString::fromLatin1(f.logical);
    if (!families().contains(logical)) {
      families().insert(logical, fams.first());
      added << logical;
    }
  }
  if (fallbackAdded) {
    // In the table's order, whatever order they came in.
    fallbackList().clear();
    for (int i = 0; i < kFaceCount; ++i) {
      const QString family = fallbackFamilies().value(i);
      if (!family.isEmpty() && !fallbackList().contains(family)) fallbackList() << family;
    }
  }
  // A character the interface face lacks is drawn by the first fallback that
  // has it. Substitutes of a family are the fallbacks Qt tries first; the
  // logical names resolve to the face and its fallbacks (QFont("sans") and
  // style sheets). New fallbacks reach the families registered before them.
  const QStringList targets = fallbackAdded ? families().keys() : added;
  for (const QString &logical : targets) {
    const QString family = families().value(logical);
    QFont::removeSubstitutions(family);
    QFont::insertSubstitutions(family, fallbackList());
    QFont::removeSubstitutions(logical);
    QFont::insertSubstitutions(logical, QStringList{family} + fallbackList());
  }
}
}  // namespace

namespace fonts {
void readSystemConfigAhead() {
  std::thread &worker = configReader();
  if (!worker.joinable()) worker = std::thread([] { FcInit(); });
}

void registerStartFaces(const QString &language) {
  registerFaces([&language](const Face &f) {
    return !f.reader && (f.start || (f.language && language == QLatin1String(f.language)));
  });
}

void registerInterfaceFaces() {
  registerFaces([](const Face &f) { return !f.reader; });
}

void registerReaderFaces() {
  registerInterfaceFaces();
  registerFaces([](const Face &f) { return f.reader; });
}

void registerAll() {
  registerInterfaceFaces();
  registerReaderFaces();
}

bool isFallbackNote(const QString &message) {
  static const QRegularExpression note(QStringLiteral("^\\s*OpenType support missing for \"([^\"]*)\", script (\\d+)\\s*$"));
  const QRegularExpressionMatch m = note.match(message);
  return m.hasMatch() && bundledNames().contains(m.captured(1).toLower()) &&
         bundledScripts().contains(m.captured(2).toInt());
}

QString family(const QString &logical) { return families().value(logical, logical); }

QString interfaceFamily(const QString &logical) {
  // The "yekan" face draws every digit as a Persian one: right for a Persian
  // interface, wrong in any other (Arabic and Urdu ones too), whose credit,
  // pages read and prices take the same face with Latin digits.
  if (logical == QLatin1String("yekan") && Localization::instance().locale().language != QLatin1String("fa") &&
      families().contains(QStringLiteral("sans")))
    return families().value(QStringLiteral("sans"));
  return family(logical);
}

QStringList fallbacks() { return fallbackList(); }

QStringList files() {
  QStringList out;
  for (const auto &f : kFaces) out << QString::fromLatin1(f.file);
  return out;
}

QFont font(const QString &logical, qreal pointSize, int weight) {
  QFont f(family(logical));
  if (pointSize > 0) f.setPointSizeF(pointSize);
  if (weight > 0) f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}
}  // namespace fonts
