/*
 * Moves an old application-data folder's contents into the current one, on a worker thread, and
 * writes a marker file once the whole copy has succeeded. run() first decides whether a copy is
 * due, then hands copyContents() to a budgeted job; copyDirectory() and copyEntry() call each
 * other down the tree and pass an error text back up, empty meaning success. A shared atomic flag
 * lets the timeout branch stop a worker that is still copying. Skipped, failed and timed-out
 * migrations report through done() just as a successful one does, so the caller cannot tell them
 * apart.
 */
#include "core/startup/legacy_migration.h"

#include "core/utils/clock.h"
#include "core/utils/future_result.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {

namespace {

QString copyEntry(const QString &from, const QString &to, const std::shared_ptr<std::atomic_bool> &abandon);

// The first error ends the walk. Entries already copied stay in the target folder; nothing is
// rolled back.
QString copyDirectory(const QString &from, const QString &to, const std::shared_ptr<std::atomic_bool> &abandon)
{
    if (!QDir().mkpath(to))
        return QStringLiteral("cannot create %1").arg(to);
    const QDir source(from);
    // Hidden and System are needed for a full copy: without them dotfiles and broken links would
    // be missing from the list.
    const auto names = source.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // Checked once per entry, so a large file already being copied is finished before the walk
        // stops. A null flag means the copy cannot be abandoned.
        if (abandon && abandon->load())
            return QStringLiteral("copy abandoned");
        const QString error = copyEntry(source.filePath(name), QDir(to).filePath(name), abandon);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

QString copyEntry(const QString &from, const QString &to, const std::shared_ptr<std::atomic_bool> &abandon)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(from);
    // lstat() describes a link itself. With stat(), a link to a folder would look like a folder
    // and the walk would leave the tree.
    if (::lstat(native.constData(), &info) != 0)
        return QStringLiteral("cannot read %1: %2").arg(from, QString::fromLocal8Bit(strerror(errno)));
    if (S_ISLNK(info.st_mode)) {
        // The link itself, with its target text unchanged: nothing outside the folder is read.
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), target.size());
        // readlink() neither terminates the text nor says that it was cut, so a length that fills
        // the buffer is refused: 4095 bytes pass, 4096 do not.
        if (length < 0 || length >= target.size())
            return QStringLiteral("cannot read link %1").arg(from);
        target.truncate(length);
        // symlink() fails when the name is taken, so an entry left there has to go first.
        QFile::remove(to);
        if (::symlink(target.constData(), QFile::encodeName(to).constData()) != 0)
            return QStringLiteral("cannot create link %1: %2").arg(to, QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    if (S_ISDIR(info.st_mode))
        return copyDirectory(from, to, abandon);
    if (!S_ISREG(info.st_mode))
        return {}; // fifos, sockets and devices are not data to carry over
    // QFile::copy() refuses to overwrite, so an existing target file is removed first and thereby
    // replaced.
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to))
        return QStringLiteral("cannot copy %1: %2").arg(from, source.errorString());
    // The result is ignored: a file whose permissions could not be set still counts as copied.
    QFile::setPermissions(to, QFile::permissions(from));
    return {};
}

} // namespace

QString LegacyMigration::legacyDirectory(const QString &supportDirectory, const QString &formerIdentifier)
{
    // cleanPath() drops a trailing slash, without which dir() would name the folder itself instead
    // of its parent. With the former identifier "old", "/data/new/" becomes "/data/new", its
    // parent is "/data", and the result is "/data/old".
    QDir parent = QFileInfo(QDir::cleanPath(supportDirectory)).dir();
    return parent.filePath(formerIdentifier);
}

QString LegacyMigration::copyContents(const QString &from, const QString &to,
                                      const std::shared_ptr<std::atomic_bool> &abandon)
{
    // isDir() follows links, so the top folder may itself be a link to a folder; only the entries
    // below it are examined with lstat().
    if (!QFileInfo(from).isDir())
        return QStringLiteral("%1 is not a folder").arg(from);
    return copyDirectory(from, to, abandon);
}

void LegacyMigration::run(Options options, QObject *context, std::function<void()> done)
{
    // Holds its own copy of the options, because the outcome callback can print after run() has
    // returned.
    auto print = [options](const QString &line) {
        if (options.print)
            options.print(line);
        else
            qInfo().noquote() << line;
    };
    auto failed = [print, done](const QString &error, const QString &stack) {
        print(QStringLiteral("[Migration] macOS AppData migration FAILED (non-fatal): ") + error +
              QLatin1Char('\n') + stack);
        done();
    };
    try {
        const QString support = QDir::cleanPath(options.supportDirectory);
        if (support.isEmpty())
            throw std::runtime_error("no application-support directory");
        const QString legacy = legacyDirectory(support, options.formerIdentifier);
        // Without an old folder there is nothing to move; no marker is written, so the next launch
        // looks again.
        if (!QFileInfo(legacy).isDir())
            return done();
        const QDir supportDir(support);
        // The old folder stays in place after a copy, so the marker is what keeps later launches
        // from copying again.
        if (QFileInfo::exists(supportDir.filePath(QString::fromLatin1(kMarkerName))))
            return done();
        qsizetype count = 0;
        if (supportDir.exists()) {
            for (const QString &name :
                 supportDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                if (!name.endsWith(QLatin1String(kMarkerName)))
                    ++count;
        }
        // Copying replaces files of the same name, so a single existing entry is enough to leave
        // the folder alone.
        if (count > 0) {
            print(QStringLiteral("[Migration] macOS: new AppData dir already has %1 entries — skipping copy to "
                                 "avoid clobber. Manually clean if needed.")
                      .arg(count));
            return done();
        }

        auto abandon = std::make_shared<std::atomic_bool>(false);
        AsyncJob copy = [legacy, support, abandon, context](JobDone jobDone) {
            // The worker owns copies of its strings and a share of the flag, as it can still be
            // running after the budget has ended the wait.
            auto future = QtConcurrent::run([legacy, support, abandon] {
                return LegacyMigration::copyContents(legacy, support, abandon);
            });
            onFutureResult(future, context, [jobDone](const QString &error) {
                if (error.isEmpty())
                    jobDone(std::nullopt);
                else
                    jobDone(StartupError{error, QString()});
            });
        };
        Clock &clock = options.clock ? *options.clock : Clock::instance();
        runWithBudget(clock, context, kCopyBudget, copy,
                      [print, failed, done, abandon, legacy, support](const BudgetOutcome &outcome) {
                          // Tested before the error, because a timeout carries an error too; in
                          // the other order the worker would never be told to stop.
                          if (outcome.timedOut) {
                              // The worker stops at its next entry; no marker for a partial copy.
                              abandon->store(true);
                              return failed(outcome.error->text, QString());
                          }
                          if (outcome.error) {
                              print(QStringLiteral("[Migration] macOS: copy failed: ") + outcome.error->text +
                                    QStringLiteral(". Continuing with fresh-install state."));
                              return done();
                          }
                          QFile marker(QDir(support).filePath(QString::fromLatin1(kMarkerName)));
                          // Only the marker's existence matters to run(); the UTC time inside is
                          // not read back here.
                          if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                              marker.write(Clock::instance().wallNow().toUTC().toString(Qt::ISODateWithMs).toUtf8()) < 0) {
                              return failed(QStringLiteral("cannot write the marker: ") + marker.errorString(), QString());
                          }
                          marker.close();
                          print(QStringLiteral("[Migration] macOS: copied AppData from ") + legacy +
                                QStringLiteral(" → ") + support +
                                QStringLiteral(". Marker written. Old dir intentionally left in place as a one-release "
                                               "safety net."));
                          done();
                      });
    } catch (...) {
        // Reached for example when the support directory is empty; failed() still calls done(), so
        // start-up goes on.
        const auto error = StartupError::fromException(std::current_exception());
        failed(error.text, error.stackTrace);
    }
}

} // namespace kestrevan
