#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrevan {

namespace fonts {
inline const QString kRajdhani = QStringLiteral("Rajdhani");
inline const QString kGeist = QStringLiteral("Geist");
inline const QString kGeistMono = QStringLiteral("Geist Mono");
// Only the faction card's small labels use it.
inline const QString kRobotoMono = QStringLiteral("Roboto Mono");
} // namespace fonts

// The font files shipped under ":/assets/fonts", one per weight the type scale uses.
QStringList bundledFontFiles();

// Registers the bundled fonts with Qt's font database. Idempotent: the first call loads the
// files, later calls return the same answer. Returns the families that loaded (sorted); a file
// that fails to load is logged and left out. Needs a QGuiApplication.
QStringList registerBundledFonts();

// The application-font ids of the files that loaded, for checks.
QList<int> bundledFontIds();

} // namespace kestrevan
