#include "core/services/app_update/restart_loop_guard.h"

#include "core/di/process_instance.h"
#include "core/services/key_value_box.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <QPointer>
#include <QTimer>

namespace kestrevan {

namespace {

qint64 nowMs()
{
    return Clock::instance().wallNow().toMSecsSinceEpoch();
}

void answerLater(QObject *context, const RestartLoopGuard::Done &done, std::exception_ptr error = nullptr)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, context, [guard, done, error] {
        if (guard && done)
            done(error);
    });
}

} // namespace

RestartLoopGuard::RestartLoopGuard(WarningSink warning, QObject *parent)
    : QObject(parent), m_warning(std::move(warning))
{
}

RestartLoopGuard::~RestartLoopGuard() = default;

RestartLoopGuard &RestartLoopGuard::instance()
{
    return ProcessInstance<RestartLoopGuard>::get();
}

void RestartLoopGuard::initialize(KeyValueBox &box, Done done)
{
    m_box = &box;
    answerLater(this, done);
}

void RestartLoopGuard::recordLaunch()
{
    if (!m_box)
        return;
    const bool unclean = isBootInProgress();
    const qint64 now = nowMs();
    const qint64 oldest = now - std::chrono::milliseconds(kWindow).count();
    QJsonArray kept;
    // Only the launches that can still count are kept, so the box stays small.
    for (const QJsonValue &value : m_box->get(QString::fromLatin1(kLaunchesKey)).value_or(QJsonArray()).toArray()) {
        const QJsonObject launch = value.toObject();
        if (launch.value(QStringLiteral("at")).toDouble() >= double(oldest))
            kept.append(launch);
    }
    kept.append(QJsonObject{{QStringLiteral("at"), double(now)}, {QStringLiteral("unclean"), unclean}});
    m_box->put(QString::fromLatin1(kLaunchesKey), kept);
    m_box->put(QString::fromLatin1(kBootInProgressKey), true);
    // Written now, not after the store's delay: a crash in the first moments is what this counts.
    m_box->flush();
}

bool RestartLoopGuard::isLoopDetected() const
{
    if (!m_box)
        return false;
    const qint64 oldest = nowMs() - std::chrono::milliseconds(kWindow).count();
    int launches = 0;
    int unclean = 0;
    for (const QJsonValue &value : m_box->get(QString::fromLatin1(kLaunchesKey)).value_or(QJsonArray()).toArray()) {
        const QJsonObject launch = value.toObject();
        if (launch.value(QStringLiteral("at")).toDouble() < double(oldest))
            continue;
        ++launches;
        if (launch.value(QStringLiteral("unclean")).toBool())
            ++unclean;
    }
    return launches >= kLaunchesForLoop && unclean >= kUncleanForLoop;
}

void RestartLoopGuard::handleBadPatch(Done done)
{
    try {
        if (m_box) {
            m_box->put(QString::fromLatin1(kLoopDetectedAtKey), double(nowMs()));
            qWarning().noquote() << "[RestartLoopGuard] restart loop detected; keeping the last known good version";
            if (m_warning)
                m_warning(QString::fromUtf8(kReportMessage));
        }
    } catch (...) {
        // Never fails: the guard is a safety net, not a step that may stop start-up.
    }
    answerLater(this, done);
}

std::optional<QDateTime> RestartLoopGuard::loopWarningAt() const
{
    if (!m_box)
        return std::nullopt;
    const auto value = m_box->get(QString::fromLatin1(kLoopDetectedAtKey));
    if (!value || !value->isDouble())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(value->toDouble()), Qt::UTC);
}

void RestartLoopGuard::clearLoopWarning()
{
    if (m_box)
        m_box->remove({QString::fromLatin1(kLoopDetectedAtKey)});
}

void RestartLoopGuard::scheduleAutoClear()
{
    if (!m_box)
        return;
    if (!m_autoClear) {
        m_autoClear = new Timer(this);
        m_autoClear->setSingleShot(true);
        connect(m_autoClear, &Timer::timeout, this, [this] { clearLoopWarning(); });
    }
    m_autoClear->start(kAutoClear);
}

void RestartLoopGuard::scheduleBootStableMark()
{
    if (!m_box)
        return;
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
    if (m_stable)
        return;
    m_stable = new Timer(this);
    m_stable->setSingleShot(true);
    connect(m_stable, &Timer::timeout, this, [this] {
        if (m_box)
            m_box->put(QString::fromLatin1(kBootInProgressKey), false);
    });
    m_stable->start(kStableAfter);
}

bool RestartLoopGuard::isBootInProgress() const
{
    return m_box && m_box->get(QString::fromLatin1(kBootInProgressKey)).value_or(QJsonValue(false)).toBool();
}

} // namespace kestrevan
