#include "core/services/coach/forensics/coach_hand_over_drain.h"

#include "core/services/coach/status/coach_status_json.h"
#include "core/utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {

namespace {

// Claims held by the drains of this process (UI thread only). A claim here is never stale,
// however long its handler takes.
QSet<QString> &claimsInFlight()
{
    static QSet<QString> claims;
    return claims;
}

QString claimedPath(const QString &path)
{
    return path + QLatin1String(CoachHandOverDrain::kClaimSuffix);
}

// Renames without ever replacing a file at `to`: a claim must fail when another drain got
// there first, and a put-back must not overwrite a newer file the coach wrote meanwhile.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

// Stamps the claim time on the claimed file, on the project clock: a rename keeps the time the
// coach wrote the file, which says nothing about when it was claimed.
void stampClaimTime(const QString &path)
{
    const qint64 ms = Clock::instance().wallNow().toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(ms / 1000);
    times[1].tv_nsec = long(ms % 1000) * 1000000L;
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

const QDir::Filters kFiles = QDir::Files | QDir::Hidden | QDir::NoSymLinks;

// A claim that still exists, that no drain of this process holds, and that was made longer ago
// than the stale age.
bool isStaleClaim(const QFileInfo &info)
{
    if (claimsInFlight().contains(info.filePath()) || !info.exists())
        return false;
    const qint64 age = info.lastModified().msecsTo(Clock::instance().wallNow());
    return age > std::chrono::milliseconds(CoachHandOverDrain::kStaleClaimAge).count();
}

} // namespace

void CoachHandOverDrain::start(const QString &directory, Handler handler, QObject *context, Done done)
{
    auto *drain = new CoachHandOverDrain(directory, std::move(handler), std::move(done), context);
    QMetaObject::invokeMethod(
        drain,
        [drain] {
            drain->m_pending = drain->staleClaims() + drain->listEntries();
            // Name order; a taken-over claim goes before a newer file of its name, which can
            // only be claimed once the old claim is gone.
            std::stable_sort(drain->m_pending.begin(), drain->m_pending.end(),
                             [](const Entry &a, const Entry &b) { return a.path < b.path; });
            drain->next();
        },
        Qt::QueuedConnection);
}

CoachHandOverDrain::CoachHandOverDrain(QString directory, Handler handler, Done done, QObject *parent)
    : QObject(parent), m_directory(std::move(directory)), m_handler(std::move(handler)), m_done(std::move(done))
{
}

CoachHandOverDrain::~CoachHandOverDrain()
{
    releaseCurrent();
}

QList<CoachHandOverDrain::Entry> CoachHandOverDrain::staleClaims() const
{
    const QDir dir(m_directory);
    const QString suffix = QStringLiteral(".json") + QLatin1String(kClaimSuffix);
    QList<Entry> stale;
    for (const QFileInfo &info : dir.entryInfoList(kFiles, QDir::NoSort)) {
        const QString path = info.filePath();
        if (!path.endsWith(suffix) || !isStaleClaim(info))
            continue;
        stale.append({path.chopped(qsizetype(qstrlen(kClaimSuffix))), true});
    }
    return stale;
}

QList<CoachHandOverDrain::Entry> CoachHandOverDrain::listEntries() const
{
    const QDir dir(m_directory);
    if (!dir.exists())
        return {};
    QList<Entry> entries;
    for (const QFileInfo &info : dir.entryInfoList(kFiles, QDir::NoSort)) {
        if (info.filePath().endsWith(QLatin1String(".json")))
            entries.append({info.filePath(), false});
    }
    return entries;
}

void CoachHandOverDrain::next()
{
    while (!m_pending.isEmpty()) {
        const Entry pending = m_pending.takeFirst();
        const QString &path = pending.path;
        const QString claimed = claimedPath(path);
        if (pending.claimed ? !isStaleClaim(QFileInfo(claimed)) : !renameNoReplace(path, claimed))
            continue; // another drain, or the coach, took it
        if (pending.claimed)
            qInfo().noquote() << QStringLiteral("[CoachStatus] took over a stale claim: ") +
                                     QFileInfo(claimed).fileName();
        stampClaimTime(claimed);
        m_current = path;
        claimsInFlight().insert(claimed);

        const std::optional<QJsonObject> entry = readStatusJsonFile(claimed, kHandOverFileMaxBytes);
        if (!entry) {
            QFile::remove(claimed);
            releaseCurrent();
            qInfo().noquote() << QStringLiteral("[CoachStatus] dropped an unreadable hand-over file: ") +
                                     QFileInfo(path).fileName();
            continue;
        }

        const quint64 turn = ++m_turn;
        QPointer<CoachHandOverDrain> self(this);
        // The answer may come at once, later, or from another thread: it always continues on a
        // later turn of this drain's loop, and only the first answer of a turn counts.
        Answer answer = [self, turn](bool delivered) {
            CoachHandOverDrain *target = self.data();
            if (!target)
                return;
            QMetaObject::invokeMethod(
                target,
                [self, turn, delivered] {
                    if (self && self->m_turn == turn && !self->m_current.isEmpty())
                        self->finishCurrent(delivered);
                },
                Qt::QueuedConnection);
        };
        try {
            m_handler(*entry, answer);
        } catch (...) {
            answer(false);
        }
        return;
    }
    if (m_done)
        m_done(m_delivered);
    deleteLater();
}

void CoachHandOverDrain::finishCurrent(bool delivered)
{
    const QString claimed = claimedPath(m_current);
    if (delivered) {
        QFile::remove(claimed);
        ++m_delivered;
    } else {
        renameNoReplace(claimed, m_current); // a failure leaves the claim for the stale rule
    }
    releaseCurrent();
    next();
}

void CoachHandOverDrain::releaseCurrent()
{
    if (m_current.isEmpty())
        return;
    claimsInFlight().remove(claimedPath(m_current));
    m_current.clear();
}

} // namespace kestrevan
