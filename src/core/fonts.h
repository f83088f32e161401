#pragma once
// The bundled font families. Screens ask for "sans", "yekan" and "dana", the
// readers also for "zar", "nazanin", "badr" and "mitra"; these map to the
// families of the bundled files. The interface faces are registered at start
// (those of the first screen before its frame, the rest after it), the
// readers' book faces (most of the bytes) when a reader first opens.
#include <QFont>
#include <QString>
#include <QStringList>

namespace fonts {
// Starts reading the system's font configuration (its files and caches) on
// a worker, once; called before the application object exists, so the first
// face registered finds it read. Everything else here is for the interface
// thread.
void readSystemConfigAhead();
// Registers the faces a first screen in `language` (a language code) draws
// with: the "sans" and "yekan" faces, and the fallback of that language's
// script when the interface faces lack it. The rest can follow its frame.
void registerStartFaces(const QString &language);
// Registers the interface faces and their fallbacks once (those that
// registerStartFaces() left); safe to call again.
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
