/*
 * Appends timestamped, redacted entries to a size-limited log file without holding up the caller.
 * record() builds the finished entry on the calling thread and posts it to m_writer, whose task
 * runs append(): ask for the folder, rotate, open, write, close. No file stays open between
 * entries, so each append stands by itself. flush() and flushWithin() tell a caller when the queue
 * has drained.
 */
#include "core/services/coach/logs/coach_lifecycle_log.h"

#include "core/di/process_instance.h"
#include "core/errors/error_log.h"
#include "core/services/storage_paths.h"
#include "core/utils/clock.h"
#include "core/utils/owner_only_file.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace kestrevan {

namespace {

QString osError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Moves a file past the threshold aside, replacing an older one in one step.
void rotateIfLarge(const QString &path, const QString &rotatedPath)
{
    const QFileInfo info(path);
    // The limit itself is still allowed: 1048576 bytes stay, 1048577 rotate. The entry about to be
    // written is not counted.
    if (!info.exists() || info.size() <= CoachLifecycleLog::kRotationThreshold)
        return;
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(rotatedPath).constData()) != 0)
        throw std::runtime_error(("cannot rotate " + path + ": " + osError()).toStdString());
}

} // namespace

CoachLifecycleLog::CoachLifecycleLog(DirectoryProvider directory) : m_directory(std::move(directory))
{
    if (!m_directory)
        m_directory = [] { return applicationSupportDirectory(); };
}

CoachLifecycleLog::~CoachLifecycleLog()
{
    // Queued tasks hold a bare this and use m_directory, so they must end before the members are
    // destroyed.
    m_writer.waitForDone();
}

CoachLifecycleLog &CoachLifecycleLog::instance()
{
    return ProcessInstance<CoachLifecycleLog>::get();
}

void CoachLifecycleLog::record(const QString &message, const QString &tag)
{
    // Redacted once, before either output, so the console and the file get the same text; tag goes
    // out as given.
    const QString text = SecretRedactor::redact(message);
    qInfo().noquote() << QLatin1Char('[') + tag + QStringLiteral("] ") + text;
    // The time is taken at the call, so an entry that waits in the queue still shows when it was
    // recorded.
    const QString entry = QLatin1Char('[') + localIsoTimestamp(Clock::instance().wallNow()) + QStringLiteral("] [") +
                          tag + QStringLiteral("] ") + text + QLatin1Char('\n');
    m_writer.post([this, entry] { append(entry); });
}

QFuture<void> CoachLifecycleLog::flush() const
{
    return m_writer.flush();
}

void CoachLifecycleLog::flushWithin(std::chrono::milliseconds limit, QObject *context,
                                    std::function<void(bool flushed)> done) const
{
    // Both the watcher and the timer live on `context`; whichever comes first answers and ends both.
    auto *watcher = new QFutureWatcher<void>(context);
    auto *timer = new Timer(Clock::instance(), context);
    auto finish = [watcher, timer, done = std::move(done)](bool flushed) {
        // One of these two is the sender of the signal being handled, so both are disconnected now
        // but deleted later, from the event loop.
        watcher->disconnect();
        timer->disconnect();
        timer->stop();
        watcher->deleteLater();
        timer->deleteLater();
        done(flushed);
    };
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [finish] { finish(true); });
    QObject::connect(timer, &Timer::timeout, timer, [finish] { finish(false); });
    timer->setSingleShot(true);
    timer->start(limit);
    // Set last, once both connections exist, so that the finished signal cannot come before anyone
    // listens.
    watcher->setFuture(flush());
}

void CoachLifecycleLog::append(const QString &entry) const
{
    try {
        const QString directory = m_directory();
        if (directory.isEmpty())
            throw std::runtime_error("no application-support directory");
        if (!QDir().mkpath(directory))
            throw std::runtime_error(("cannot create " + directory).toStdString());
        const QDir dir(directory);
        const QString path = dir.filePath(QString::fromLatin1(kFileName));
        try {
            rotateIfLarge(path, dir.filePath(QString::fromLatin1(kRotatedFileName)));
        } catch (const std::exception &e) {
            // The entry still goes in: a file that grows is better than a lost entry.
            qWarning().noquote() << QStringLiteral("[CoachLifecycleLog] write failed: ") + QString::fromUtf8(e.what());
        }
        QFile file(path);
        // Unbuffered hands the bytes over at once, so a failure shows in the result of write()
        // below and not only when the file closes.
        if (!openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            throw std::runtime_error(("cannot open " + path + ": " + file.errorString()).toStdString());
        const QByteArray bytes = entry.toUtf8();
        // Counted in UTF-8 bytes, not characters: one "é" is two bytes. A short write counts as a
        // failure.
        if (file.write(bytes) != bytes.size())
            throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[CoachLifecycleLog] write failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[CoachLifecycleLog] write failed: unknown error");
    }
}

} // namespace kestrevan
