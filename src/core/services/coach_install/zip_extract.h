#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace kestrevan {

// Unpacking an untrusted coach bundle archive into an empty staging folder. Everything here
// blocks and may run on any thread; zip_extract_task.h runs it on a worker.

// How far an archive may expand. Tests inject small ones.
struct ZipExtractLimits {
    static constexpr qint64 kDefaultMaxBytes = 4LL * 1024 * 1024 * 1024; // 4 GiB
    static constexpr qint64 kDefaultMaxEntries = 50000;

    qint64 maxBytes = kDefaultMaxBytes;
    qint64 maxEntries = kDefaultMaxEntries;
};

// Entries are streamed to their files through a buffer of this size.
inline constexpr qint64 kZipWriteBufferBytes = 1024 * 1024;

// The worker's input: plain values only.
struct ZipExtractJob {
    QString zipPath;
    QString stagingDir; // canonical, existing, empty
    QString binaryName = QStringLiteral("Kestrevan Coach");
    ZipExtractLimits limits;
};

struct ZipExtractResult {
    // The coach executable inside the staging folder; none when the archive held no such file.
    std::optional<QString> binaryPath;
};

// An entry that would land outside the staging folder, or a symbolic link.
class ZipSlipException : public std::runtime_error {
public:
    ZipSlipException(const QString &message, const QString &entryName, bool isSymlink);

    const QString &message() const { return m_message; }
    const QString &entryName() const { return m_entryName; }
    bool isSymlink() const { return m_isSymlink; }
    // "ZipSlipException: " + message
    QString toString() const;

private:
    QString m_message;
    QString m_entryName;
    bool m_isSymlink;
};

// An archive past its entry count or size limits, or an entry past its declared size.
class ZipLimitException : public std::runtime_error {
public:
    explicit ZipLimitException(const QString &message);

    const QString &message() const { return m_message; }
    // "ZipLimitException: " + message
    QString toString() const;

private:
    QString m_message;
};

// An archive the reader cannot use, or a file the extraction cannot write: the reader's or the
// operating system's own words.
class ZipFormatException : public std::runtime_error {
public:
    explicit ZipFormatException(const QString &message, std::optional<int> osErrorCode = std::nullopt);

    const QString &message() const { return m_message; }
    // The errno of a failed write (28: no space left), when that was the cause.
    std::optional<int> osErrorCode() const { return m_osErrorCode; }

private:
    QString m_message;
    std::optional<int> m_osErrorCode;
};

// Exactly one of the two is present.
struct SafeZipEntry {
    std::optional<QString> path;
    std::optional<QString> reason;
};

// Where `entryName` (slashes only) lands under `destination` (canonical), or why it may not land.
// The name is resolved lexically: nothing under a fresh staging folder exists yet to resolve, and
// symbolic-link entries are refused before this is asked.
SafeZipEntry safeJoinUnderDest(const QString &destination, const QString &entryName);

// Creates `folder` with its parents and gives its canonical path. Throws ZipFormatException when
// it cannot be created.
QString canonicalStagingDir(const QString &folder);

// Unpacks the job's archive into its staging folder, entry by entry, refusing what the limits and
// the path rules forbid. Throws ZipSlipException, ZipLimitException or ZipFormatException; what was
// written before the error stays for the caller to remove.
ZipExtractResult extractZipSync(const ZipExtractJob &job);

// The whole extraction, blocking: empties the staging folder, extracts, removes the staging folder
// again on failure, and deletes the archive in every case. Throws what extractZipSync throws.
ZipExtractResult extractZipBlocking(const QString &stagingDir, const QString &zipPath,
                                    const ZipExtractLimits &limits = {});

// Removal that ignores absence and errors.
void deleteDirQuietly(const QString &folder);
void deleteFileQuietly(const QString &file);

} // namespace kestrevan
