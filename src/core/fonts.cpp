#include "core/fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QtDebug>

namespace {
struct Face {
  const char *logical;
  const char *file;
};
constexpr Face kFaces[] = {
    {"sans", ":/assets/fonts/Vazirmatn-Regular.ttf"},  {"sans", ":/assets/fonts/Vazirmatn-Bold.ttf"},
    {"yekan", ":/assets/fonts/Vazirmatn-FD-Regular.ttf"}, {"yekan", ":/assets/fonts/Vazirmatn-FD-Bold.ttf"},
    {"dana", ":/assets/fonts/Vazirmatn-RD-Regular.ttf"}, {"dana", ":/assets/fonts/Vazirmatn-RD-Bold.ttf"},
    // The reader's book faces (open fonts standing in for the families the readers offer).
    {"zar", ":/assets/fonts/Amiri-Regular.ttf"}, {"zar", ":/assets/fonts/Amiri-Bold.ttf"},
    {"nazanin", ":/assets/fonts/NotoNaskhArabic-Regular.ttf"}, {"nazanin", ":/assets/fonts/NotoNaskhArabic-Bold.ttf"},
    {"badr", ":/assets/fonts/Scheherazade-Regular.ttf"}, {"badr", ":/assets/fonts/Scheherazade-Bold.ttf"},
    {"mitra", ":/assets/fonts/Lateef-Regular.ttf"}, {"mitra", ":/assets/fonts/Lateef-Bold.ttf"},
};
QHash<QString, QString> &families() {
  static QHash<QString, QString> map;
  return map;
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
    const QString logical = QString::fromLatin1(f.logical);
    if (!families().contains(logical)) {
      families().insert(logical, fams.first());
      // Lets QFont("sans") and style sheets find the bundled face too.
      QFont::insertSubstitution(logical, fams.first());
    }
  }
}

QString family(const QString &logical) { return families().value(logical, logical); }

QFont font(const QString &logical, qreal pointSize, int weight) {
  QFont f(family(logical));
  if (pointSize > 0) f.setPointSizeF(pointSize);
  if (weight > 0) f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}
}  // namespace fonts
