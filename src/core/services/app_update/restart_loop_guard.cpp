/*
 * Detects an application that keeps restarting without reaching a stable state. recordLaunch
 * raises a stored in-progress flag and markBootStable lowers it, so a launch that finds the flag
 * still raised counts as unclean. The launch times are kept in a key-value box, and a loop is
 * judged from those inside a time window. initialize has to supply the box first; until then the
 * counts are zero and recording, marking and clearing do nothing. The stable timer starts once
 * both scheduleBootStableMark and noteFirstFrame have been called, in either order.
 */
#include "core/services/app_update/restart_loop_guard.h"

#include "core/di/process_instance.h"
#include "core/services/key_value_box.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace kestrevan {

namespace {

QDateTime nowLocal()
{
    return Clock::instance().wallNow().toLocalTime();
}

// Local time without an offset, to the millisecond: "2026-12-18T06:30:00.123".
QString localIsoText(const QDateTime &at)
{
    return at.toLocalTime().toString(Qt::ISODateWithMs);
}

// Answers from the event loop, so the callback does not run inside the call that asked for it, and
// is dropped if the context has been destroyed.
void answerLater(QObject *context, const RestartLoopGuard::Done &done, std::exception_ptr error = nullptr)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, context, [guard, done, error] {
        if (guard && done)
            done(error);
    });
}

} // namespace

RestartLoopGuard::RestartLoopGuard(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

RestartLoopGuard::~RestartLoopGuard() = default;

RestartLoopGuard &RestartLoopGuard::instance()
{
    return ProcessInstance<RestartLoopGuard>::get();
}

void RestartLoopGuard::initialize(KeyValueBox &box, Done done)
{
    // The box is borrowed, not owned, and has to outlive its use here.
    m_box = &box;
    answerLater(this, done);
}

void RestartLoopGuard::log(const QString &line) const
{
    if (m_deps.log)
        m_deps.log(line);
    else
        qInfo().noquote() << line;
}

// Needs a box; recordLaunch has checked for one before calling. Stored entries that are not
// numbers are dropped along the way, and a missing list counts as empty.
void RestartLoopGuard::append(const char *key, qint64 value)
{
    QJsonArray kept;
    for (const QJsonValue &entry : m_box->get(QString::fromLatin1(key)).value_or(QJsonArray()).toArray())
        if (entry.isDouble())
            kept.append(entry.toInteger());
    kept.append(value);
    // Trimmed from the front after the new value went in at the back, so the oldest entries go and
    // the newest stays.
    while (kept.size() > kKeptLaunches)
        kept.removeFirst();
    m_box->put(QString::fromLatin1(key), kept);
}

int RestartLoopGuard::recent(const char *key) const
{
    if (!m_box)
        return 0;
    // Times are milliseconds since the epoch, so the time zone plays no part. An entry exactly as
    // old as the window still counts.
    const qint64 oldest =
        nowLocal().toMSecsSinceEpoch() - std::chrono::milliseconds(kWindow).count();
    int count = 0;
    for (const QJsonValue &entry : m_box->get(QString::fromLatin1(key)).value_or(QJsonArray()).toArray())
        if (entry.isDouble() && entry.toInteger() >= oldest)
            ++count;
    return count;
}

void RestartLoopGuard::recordLaunch()
{
    if (!m_box)
        return;
    const qint64 now = nowLocal().toMSecsSinceEpoch();
    // Has to be read before the flag is raised below, otherwise every launch would look unclean.
    const bool previousUnfinished = isBootInProgress();
    append(kLaunchesKey, now);
    if (previousUnfinished)
        append(kUncleanLaunchesKey, now);
    m_box->put(QString::fromLatin1(kBootInProgressKey), true);
    // Written now, not after the store's delay: a crash in the first moments is what this counts.
    m_box->flush();
}

int RestartLoopGuard::launchesInWindow() const
{
    return recent(kLaunchesKey);
}

int RestartLoopGuard::uncleanBootsInWindow() const
{
    return recent(kUncleanLaunchesKey);
}

bool RestartLoopGuard::isLoopDetected() const
{
    // Both limits have to be reached. Many quick restarts that each ended as stable raise only the
    // first count and are not taken for a loop.
    return launchesInWindow() >= kLaunchesForLoop && uncleanBootsInWindow() >= kUncleanForLoop;
}

// Records and reports the loop but changes no patch itself. Storing, reading the patch and
// reporting each have their own try block, so a failure in one does not skip the others. The
// callback is answered even without a box.
void RestartLoopGuard::handleBadPatch(Done done)
{
    if (m_box) {
        // Taken once, so the stored time and the reported one are the same.
        const QString detectedAt = localIsoText(nowLocal());
        try {
            m_box->put(QString::fromLatin1(kLoopDetectedAtKey), detectedAt);
        } catch (const std::exception &error) {
            log(QStringLiteral("[RestartLoopGuard] could not record the loop: ") + QString::fromUtf8(error.what()));
        }
        std::optional<int> patch;
        try {
            if (m_deps.currentPatch)
                patch = m_deps.currentPatch();
        } catch (...) {
            patch.reset(); // an unreadable patch is reported as none
        }
        log(QStringLiteral("[RestartLoopGuard] Loop detected — patch=%1. Running bundled code until app stabilises.")
                .arg(patch ? QString::number(*patch) : QStringLiteral("null")));

        // A missing patch number appears as the word baseline in the tag and as a JSON null in the
        // context.
        RestartLoopReport report;
        report.message = QString::fromUtf8(kReportMessage);
        report.level = QStringLiteral("warning");
        report.tags.insert(QStringLiteral("shorebird_patch_number"),
                           patch ? QString::number(*patch) : QStringLiteral("baseline"));
        report.contextName = QStringLiteral("restart_loop");
        report.context = QJsonObject{
            {QStringLiteral("patch_number"), patch ? QJsonValue(*patch) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("detected_at"), detectedAt},
            {QStringLiteral("threshold"), kLaunchesForLoop},
            {QStringLiteral("window_seconds"), qint64(kWindow.count())},
            {QStringLiteral("launches_in_window"), launchesInWindow()},
            {QStringLiteral("unclean_boots_in_window"), uncleanBootsInWindow()},
        };
        try {
            if (m_deps.report)
                m_deps.report(report);
        } catch (const std::exception &error) {
            log(QStringLiteral("[RestartLoopGuard] Sentry report failed: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            log(QStringLiteral("[RestartLoopGuard] Sentry report failed: unknown error"));
        }
    }
    answerLater(this, done);
}

bool RestartLoopGuard::hasPendingLoopWarning() const
{
    if (!m_box)
        return false;
    const auto stored = m_box->get(QString::fromLatin1(kLoopDetectedAtKey));
    if (!stored || !stored->isString())
        return false;
    // The stored text has no offset, so it is read back as local time, matching the way
    // localIsoText wrote it. Text that does not parse counts as no warning.
    const QDateTime at = QDateTime::fromString(stored->toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        return false;
    const qint64 wholeSeconds = at.secsTo(nowLocal());
    // Only whole seconds are compared, and a warning as old as the window is no longer pending.
    return wholeSeconds < kWindow.count();
}

void RestartLoopGuard::clearLoopWarning()
{
    if (!m_box)
        return;
    // The launch lists go together with the warning, since the same entries could otherwise report
    // the loop again while they are inside the window. The in-progress flag stays as it is.
    m_box->remove({QString::fromLatin1(kLoopDetectedAtKey)});
    m_box->remove({QString::fromLatin1(kLaunchesKey)});
    m_box->remove({QString::fromLatin1(kUncleanLaunchesKey)});
}

void RestartLoopGuard::scheduleAutoClear()
{
    if (!m_box)
        return;
    // Created and connected once, so repeated calls do not clear the warning several times over.
    if (!m_autoClear) {
        m_autoClear = new Timer(this);
        m_autoClear->setSingleShot(true);
        connect(m_autoClear, &Timer::timeout, this, [this] {
            // A warning recorded before the timer started is already 60 s old when it fires, so
            // what counts here is that one is recorded at all.
            if (!m_box || !m_box->get(QString::fromLatin1(kLoopDetectedAtKey)))
                return;
            clearLoopWarning();
            log(QStringLiteral("[RestartLoopGuard] Auto-cleared loop warning after 60s."));
        });
    }
    // Calling this again while the timer runs restarts the countdown.
    m_autoClear->start(kAutoClear);
}

void RestartLoopGuard::scheduleBootStableMark()
{
    if (!m_box)
        return;
    // Remembered because the first frame may still be to come; noteFirstFrame then starts the
    // timer.
    m_stableMarkWanted = true;
    if (m_firstFrame)
        startStableTimer();
}

void RestartLoopGuard::noteFirstFrame()
{
    if (m_firstFrame)
        return;
    m_firstFrame = true;
    if (m_stableMarkWanted)
        startStableTimer();
}

void RestartLoopGuard::startStableTimer()
{
    // The timer is never reset, so the stable mark is scheduled at most once per guard.
    if (m_stable)
        return;
    m_stable = new Timer(this);
    m_stable->setSingleShot(true);
    connect(m_stable, &Timer::timeout, this, &RestartLoopGuard::markBootStable);
    m_stable->start(kStableAfter);
}

// Called by the stable timer, or directly before a deliberate exit so that the next launch is not
// counted as unclean.
void RestartLoopGuard::markBootStable()
{
    if (!m_box)
        return;
    m_box->put(QString::fromLatin1(kBootInProgressKey), false);
    // An exit follows some of these calls at once: the mark must not wait for the store's delay.
    m_box->flush();
}

bool RestartLoopGuard::isBootInProgress() const
{
    // No box, no stored value or a value that is not a boolean all read as no boot in progress.
    return m_box && m_box->get(QString::fromLatin1(kBootInProgressKey)).value_or(QJsonValue(false)).toBool();
}

} // namespace kestrevan
