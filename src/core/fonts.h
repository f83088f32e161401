#pragma once
// The bundled font families. Screens ask for "sans", "yekan" and "dana", the
// readers also for "zar", "nazanin", "badr" and "mitra"; these map to the
// families of the bundled files.
#include <QFont>
#include <QString>

namespace fonts {
// Registers the bundled fonts once; safe to call again.
void registerAll();
// The registered family behind a logical name ("sans", "yekan", "dana", ...).
QString family(const QString &logical);
QFont font(const QString &logical, qreal pointSize = -1, int weight = -1);
}  // namespace fonts
