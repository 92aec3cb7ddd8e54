#pragma once

#include "core/utils/file_descriptor.h"

#include <QByteArray>
#include <QString>

namespace kestrevan {

// Replacing a file in one step: the new content goes to a new owner-only (0600) sibling
// "<file>.XXXXXX", the way QSaveFile names its own, is synced to disk and then renamed over the
// file. A write cut short leaves the previous file intact, and the rename replaces the entry
// itself: a link put in the file's place is replaced, never written through. The sibling is
// removed again unless it was renamed into place. Each step throws FileSystemException.
class TemporarySibling {
public:
    explicit TemporarySibling(QString target);
    ~TemporarySibling();
    TemporarySibling(const TemporarySibling &) = delete;
    TemporarySibling &operator=(const TemporarySibling &) = delete;

    const QString &path() const { return m_path; }

    void write(const QByteArray &content);
    void replace();

private:
    QString m_target;
    QString m_path;
    FileDescriptor m_fd;
    bool m_renamed = false;
};

} // namespace kestrevan
