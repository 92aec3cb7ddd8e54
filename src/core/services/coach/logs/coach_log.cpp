/*
 * Keeps a text log that starts empty at each open and takes one timestamped, redacted line per
 * call. open() installs m_file, write() appends to it and flushes, and close() clears it, so that
 * pointer is the whole open or closed state. Lines that come while it is null are dropped, and a
 * second close() does nothing.
 */
#include "core/services/coach/logs/coach_log.h"

#include "core/di/process_instance.h"
#include "core/errors/error_log.h"
#include "core/errors/file_system_exception.h"
#include "core/services/storage_paths.h"
#include "core/utils/clock.h"
#include "core/utils/owner_only_file.h"
#include "core/utils/secret_redactor.h"

#include <QDir>
#include <QFile>

namespace kestrevan {

CoachLog::CoachLog(DirectoryProvider directory) : m_directory(std::move(directory))
{
    if (!m_directory)
        m_directory = [] { return applicationSupportDirectory(); };
}

CoachLog::~CoachLog()
{
    close();
}

CoachLog &CoachLog::instance()
{
    return ProcessInstance<CoachLog>::get();
}

void CoachLog::open()
{
    // Closed before anything can throw, so a failed open() leaves the log closed, with m_filePath
    // still naming the earlier file.
    close();
    const QString directory = m_directory();
    if (directory.isEmpty())
        throw FileSystemException(QStringLiteral("No application-support directory"), directory);
    if (!QDir().mkpath(directory))
        throw FileSystemException(QStringLiteral("Cannot create directory"), directory);

    auto file = std::make_unique<QFile>(QDir(directory).filePath(QString::fromLatin1(kFileName)));
    if (!openOwnerOnly(*file, QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileSystemException(QStringLiteral("Cannot open file: ") + file->errorString(), file->fileName());
    m_filePath = file->fileName();
    // Installed only after the open succeeded, and before the banner, which write() would
    // otherwise drop.
    m_file = std::move(file);
    write(QStringLiteral("=== Kestrevan Backend Log started at ") + localIsoTimestamp(Clock::instance().wallNow()) +
          QStringLiteral(" ==="));
}

void CoachLog::write(const QString &message)
{
    if (!m_file)
        return;
    // A failure to build or write a line is swallowed, so logging cannot break the work being
    // logged.
    try {
        const QString line = QLatin1Char('[') + localIsoTimestamp(Clock::instance().wallNow()) + QStringLiteral("] ") +
                             SecretRedactor::redact(message) + QLatin1Char('\n');
        m_file->write(line.toUtf8());
        // The log exists to explain crashes: a line still in the buffer when the process dies is lost.
        m_file->flush();
    } catch (...) {
    }
}

void CoachLog::close()
{
    if (!m_file)
        return;
    m_file->flush();
    m_file->close();
    m_file.reset();
}

bool CoachLog::isOpen() const
{
    return m_file != nullptr;
}

QString CoachLog::filePath() const
{
    return m_filePath;
}

} // namespace kestrevan
