#pragma once
// The bundled font families. Screens ask for "sans", "yekan" and "dana", the
// readers also for "zar", "nazanin", "badr" and "mitra"; these map to the
// families of the bundled files. The interface faces are registered at start,
// the readers' book faces (most of the bytes) when a reader first opens.
#include <QFont>
#include <QString>
#include <QStringList>

namespace fonts {
// Registers the interface faces and their fallbacks once; safe to call again.
void registerInterfaceFaces();
// Registers the readers' book faces once (the interface faces first when
// they are not yet); safe to call again. Called on the interface thread.
void registerReaderFaces();
// Both of the above.
void registerAll();
// The registered family behind a logical name ("sans", "yekan", "dana", ...).
QString family(const QString &logical);
// The family the interface's screens draw a logical name in: as family(),
// except that a left-to-right interface draws "yekan" with Latin digits.
// The readers' book faces keep family().
QString interfaceFamily(const QString &logical);
// The bundled families that draw the scripts the interface faces lack, in
// the order they are tried.
QStringList fallbacks();
// Every bundled font file (resource paths).
QStringList files();
// True for Qt's note that it passed over a bundled face for a script that
// another bundled face draws; registerAll() keeps these out of the log.
bool isFallbackNote(const QString &message);
QFont font(const QString &logical, qreal pointSize = -1, int weight = -1);
}  // namespace fonts
