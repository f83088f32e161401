#include "core/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>

namespace {
struct Face {
  const char *logical;
  const char *file;
  QChar::Script script;  // a script needing OpenType tables that this face draws
  bool reader = false;   // a book face of the readers
};
// The interface families, then the faces that draw the scripts they lack:
// Cyrillic (Roboto, whose Latin the interface faces share) and Gurmukhi.
constexpr Face kFaces[] = {
    {"sans", ":/assets/fonts/Vazirmatn-Regular.ttf", QChar::Script_Arabic},
    {"sans", ":/assets/fonts/Vazirmatn-Bold.ttf", QChar::Script_Arabic},
    {"yekan", ":/assets/fonts/Vazirmatn-FD-Regular.ttf", QChar::Script_Arabic},
    {"yekan", ":/assets/fonts/Vazirmatn-FD-Bold.ttf", QChar::Script_Arabic},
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
    {nullptr, ":/assets/fonts/Roboto-Regular.ttf", QChar::Script_Unknown},
    {nullptr, ":/assets/fonts/Roboto-Bold.ttf", QChar::Script_Unknown},
    {nullptr, ":/assets/fonts/Lohit-Gurmukhi.ttf", QChar::Script_Gurmukhi},
};
QHash<QString, QString> &families() {
  static QHash<QString, QString> map;
  return map;
}
QStringList &fallbackList() {
  static QStringList list;
  return list;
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

// Registers the interface faces (`reader` false) or the book faces, and
// points the logical names they add at them and at the fallbacks.
void registerFaces(bool reader) {
  QStringList added;
  for (const auto &f : kFaces) {
    if (f.reader != reader) continue;
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f.file));
    const QStringList fams = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (fams.isEmpty()) {
      qWarning() << "Fonts: cannot load" << f.file;
      continue;
    }
    bundledNames().insert(fams.first().toLower());
    if (f.script != QChar::Script_Unknown) bundledScripts().insert(int(f.script));
    if (!f.logical) {
      if (!fallbackList().contains(fams.first())) fallbackList() << fams.first();
      continue;
    }
    const QString logical = QString::fromLatin1(f.logical);
    if (!families().contains(logical)) {
      families().insert(logical, fams.first());
      added << logical;
    }
  }
  // A character the interface face lacks is drawn by the first fallback that
  // has it. Substitutes of a family are the fallbacks Qt tries first; the
  // logical names resolve to the face and its fallbacks (QFont("sans") and
  // style sheets).
  for (const QString &logical : std::as_const(added)) {
    const QString family = families().value(logical);
    QFont::insertSubstitutions(family, fallbackList());
    QFont::insertSubstitutions(logical, QStringList{family} + fallbackList());
  }
}
}  // namespace

namespace fonts {
void registerInterfaceFaces() {
  static bool done = false;
  if (done) return;
  done = true;
  registerFaces(false);
  previousHandler = qInstallMessageHandler(quietFallbackNotes);
}

void registerReaderFaces() {
  static bool done = false;
  if (done) return;
  done = true;
  registerInterfaceFaces();
  registerFaces(true);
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
  // interface, wrong in a left-to-right one, whose credit, pages read and
  // prices take the same face with Latin digits.
  if (logical == QLatin1String("yekan") && QGuiApplication::layoutDirection() == Qt::LeftToRight &&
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
