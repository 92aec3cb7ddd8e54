#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace kestrevan {

// Reading a file that something else may have put in its place. Only a plain file is read: a link
// is never followed (its target may be anything), and a fifo, a device or a folder is never
// opened for reading, so no read waits on a writer or fills memory. Never blocks beyond the disk.

struct PlainFileRead {
    enum class Kind {
        Missing, // nothing at the path
        Plain,   // a plain file within the bound: `content` holds it whole
        Foreign, // a link, a fifo, a device, a folder, or a plain file larger than the bound
        Failed,  // the entry could not be inspected or read: `error` holds errno
    };
    Kind kind = Kind::Missing;
    QByteArray content;
    int error = 0;
};

// What lies at `path`, and the whole content of a plain file of at most `maxBytes`.
PlainFileRead readPlainFile(const QString &path, qint64 maxBytes);

// The content of the plain file at `path` when it holds at most `maxBytes`; nothing otherwise.
std::optional<QByteArray> readPlainFileContent(const QString &path, qint64 maxBytes);

// Opens the plain file at `path` read-only into `file`, for readers that seek or read only a part;
// false, with `file` closed, for anything else at the path. The reader keeps its own bound.
bool openPlainFile(QFile &file, const QString &path);

} // namespace kestrevan
