#include "core/fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QtDebug>

namespace {
struct Face {
  const char *logical;
  const char *file;
};
// The interface families, then the faces that draw the scripts they lack:
// Cyrillic (Roboto, whose Latin the interface faces share) and Gurmukhi.
constexpr Face kFaces[] = {
    {"sans", ":/assets/fonts/Vazirmatn-Regular.ttf"},  {"sans", ":/assets/fonts/Vazirmatn-Bold.ttf"},
    {"yekan", ":/assets/fonts/Vazirmatn-FD-Regular.ttf"}, {"yekan", ":/assets/fonts/Vazirmatn-FD-Bold.ttf"},
    {"dana", ":/assets/fonts/Vazirmatn-RD-Regular.ttf"}, {"dana", ":/assets/fonts/Vazirmatn-RD-Bold.ttf"},
    {nullptr, ":/assets/fonts/Roboto-Regular.ttf"},     {nullptr, ":/assets/fonts/Roboto-Bold.ttf"},
    {nullptr, ":/assets/fonts/Lohit-Gurmukhi.ttf"},
};
QHash<QString, QString> &families() {
  static QHash<QString, QString> map;
  return map;
}
QStringList &fallbackList() {
  static QStringList list;
  return list;
}
}  // namespace

namespace fonts {
void registerAll() {
  if (!families().isEmpty()) return;
  for (const auto &f : kFaces) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f.file));
    const QStringList fams = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (fams.isEmpty()) {
      qWarning() << "Fonts: cannot load" << f.file;
      continue;
    }
    if (!f.logical) {
      if (!fallbackList().contains(fams.first())) fallbackList() << fams.first();
      continue;
    }
    const QString logical = QString::fromLatin1(f.logical);
    if (!families().contains(logical)) families().insert(logical, fams.first());
  }
  // A character the interface face lacks is drawn by the first fallback that
  // has it. Substitutes of a family are the fallbacks Qt tries first; the
  // logical names resolve to the face and its fallbacks (QFont("sans") and
  // style sheets).
  for (auto it = families().cbegin(); it != families().cend(); ++it) {
    QFont::insertSubstitutions(it.value(), fallbackList());
    QFont::insertSubstitutions(it.key(), QStringList{it.value()} + fallbackList());
  }
}

QString family(const QString &logical) { return families().value(logical, logical); }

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
