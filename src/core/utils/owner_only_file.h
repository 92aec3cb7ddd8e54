#pragma once

#include <QIODevice>

class QFile;
class QSaveFile;

namespace kestrevan {

// Opening files that may hold diagnostics so that only their owner can read them (mode 0600).
// Each narrows an existing file before anything is written; false when opening or narrowing
// failed, and the caller then writes nothing.

// A file it creates is 0600 from the start.
bool openOwnerOnly(QFile &file, QIODevice::OpenMode mode);
// The temporary sibling is narrowed before any write, so the file it replaces the target with is
// never wider.
bool openOwnerOnly(QSaveFile &file, QIODevice::OpenMode mode);

} // namespace kestrevan
