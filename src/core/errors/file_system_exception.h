#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace kestrevan {

// A failed file-system call: what was attempted, on which path, and the operating system's error
// number when the call reported one.
class FileSystemException : public std::runtime_error {
public:
    FileSystemException(QString message, QString path, std::optional<int> osErrorCode = std::nullopt);

    const QString &message() const { return m_message; }
    const QString &path() const { return m_path; }
    std::optional<int> osErrorCode() const { return m_osErrorCode; }

    // e.g. "FileSystemException: Cannot open file, path = '/x/y' (OS Error: Permission denied, errno = 13)"
    QString toString() const;

private:
    QString m_message;
    QString m_path;
    std::optional<int> m_osErrorCode;
};

} // namespace kestrevan
