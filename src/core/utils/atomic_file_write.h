#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrevan {

// How one file is replaced whole: `content` goes to a new temporary sibling "<target>.XXXXXX"
// (owner-only: stores hold tokens), is synced once and renamed over `target`. A write cut short
// leaves the previous content intact, and the rename replaces the entry at `target` itself, so a
// link put there is replaced, never written through. Throws FileSystemException naming `what`
// ("box file", "cache entry") and `target`; the temporary sibling is then removed.
struct AtomicFileWrite {
    QString target;
    QByteArray content;
    QString what = QStringLiteral("file");
    // When valid, the file's modification time.
    QDateTime modified{};
    // Runs after the content is synced and before the rename; a throw stands for a write cut short.
    std::function<void()> beforeReplace{};

    void run() const;
};

// Deletes the temporary siblings that writes killed by a crash left in `directory`: plain files
// named "<name><suffix>.XXXXXX". Returns their paths. Only for the one process that writes there.
QStringList removeStaleTemporarySiblings(const QString &directory, const QString &suffix);

} // namespace kestrevan
