/*
 * Keeps one manifest in memory and feeds it from two places: the cache at start-up and a check's
 * fetch. A successful fetch replaces the held manifest and remembers its body and signature, which
 * persistCachedManifest then hands to the cache. Callers that need a manifest before the first
 * check ends wait on a one-shot signal, which must be created before it can be completed. The
 * production fetch passes by all of this state and only answers its caller.
 */
#include "core/services/coach_install/coach_manifest_source.h"

#include "core/config/app_config.h"
#include "core/services/coach_install/manifest_signature.h"
#include "core/services/key_value_box.h"
#include "core/utils/timer.h"

namespace kestrevan {

CoachManifestSource::CoachManifestSource(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    Q_ASSERT(m_deps.reports);
    // The defaults are filled in before the fetcher and the cache are built, because both are
    // given the key here and would otherwise get the empty one.
    if (m_deps.key.isEmpty())
        m_deps.key = manifestKeyBytes();
    if (!m_deps.readAppVersion)
        m_deps.readAppVersion = [] { return QString(); };
    m_fetcher = std::make_unique<CoachManifestFetcher>(*m_deps.reports, m_deps.key);
    // The cache asks for the version through this callback, so readAppVersion first runs when a
    // version is needed and not during construction.
    m_cache = std::make_unique<CoachManifestCache>(m_deps.coachUpdaterBox, *m_deps.reports, m_deps.key,
                                                   [this] { return currentAppVersion(); });
}

CoachManifestSource::~CoachManifestSource() = default;

QString CoachManifestSource::currentAppVersion()
{
    if (!m_appVersion)
        m_appVersion = m_deps.readAppVersion();
    return *m_appVersion;
}

QString CoachManifestSource::baseUrl() const
{
    return m_deps.staticContentBaseUrl.isEmpty() ? AppConfig::staticContentBaseUrl() : m_deps.staticContentBaseUrl;
}

QString CoachManifestSource::track() const
{
    std::optional<QJsonValue> stored;
    try {
        stored = m_deps.updateSettingsBox().get(QLatin1String(kTrackKey));
    } catch (...) {
        stored.reset(); // unreadable counts as absent
    }
    return resolveTrack(stored);
}

QUrl CoachManifestSource::manifestUrl() const
{
    return manifestUrlForTrack(track(), baseUrl());
}

bool CoachManifestSource::isOnProductionManifest() const
{
    // Compares addresses and not track names, so every track that resolves to the production
    // address counts as production, whatever its text.
    return manifestUrl() == productionManifestUrl(baseUrl());
}

void CoachManifestSource::hold(const CoachManifest &manifest)
{
    // Manifest and platform entry are replaced together, so entry() always belongs to manifest();
    // a manifest with no entry for this platform clears the earlier entry.
    m_manifest = manifest;
    m_entry = manifest.platformEntry();
}

void CoachManifestSource::fetchManifest(QObject *context,
                                        std::function<void(const std::optional<CoachManifest> &)> done)
{
    // Forgetting the last body and signature first means that a failed fetch leaves
    // persistCachedManifest nothing to write, while the held manifest stays usable.
    m_body.reset();
    m_signature.reset();
    QPointer<QObject> guard(context);
    m_fetcher->fetchVerifiedManifest(manifestUrl(), [this, guard, done = std::move(done)](const auto &fetched) {
        if (fetched) {
            m_body = fetched->body;
            m_signature = fetched->signature;
            hold(fetched->manifest);
        }
        // The guard covers only the callback: a good manifest is held and remembered even when the
        // asking object has gone.
        if (guard)
            done(fetched ? std::optional<CoachManifest>(fetched->manifest) : std::nullopt);
    });
}

void CoachManifestSource::persistCachedManifest()
{
    if (m_body)
        m_cache->persist(*m_body, m_signature.value_or(QString()));
}

void CoachManifestSource::loadCachedManifest()
{
    if (const auto cached = m_cache->load())
        hold(cached->manifest);
}

void CoachManifestSource::createManifestSignal()
{
    m_signalCreated = true;
}

void CoachManifestSource::completeManifestSignal()
{
    // Completing before the signal exists does nothing and does not use it up; a second completion
    // does nothing either, so the first value stays.
    if (!m_signalCreated || m_signalCompleted)
        return;
    m_signalCompleted = true;
    // The value is stored before the emit because the waiters' slots read m_signalValue while the
    // signal is being delivered.
    m_signalValue = m_manifest;
    emit manifestSignalCompleted();
}

void CoachManifestSource::waitForManifest(QObject *context,
                                          std::function<void(const std::optional<CoachManifest> &)> done)
{
    auto answer = [context, done](const std::optional<CoachManifest> &manifest) {
        // Always on a later turn, as every other answer of this class.
        QMetaObject::invokeMethod(context, [done, manifest] { done(manifest); }, Qt::QueuedConnection);
    };
    // The held manifest comes first, so one fetched after the signal completed with none is still
    // returned here.
    if (m_manifest) {
        answer(m_manifest);
        return;
    }
    if (!m_signalCreated) {
        answer(std::nullopt);
        return;
    }
    if (m_signalCompleted) {
        answer(m_signalValue);
        return;
    }
    // One waiter: its timer and its connection go together, whichever ends it first.
    auto *waiter = new QObject(context);
    // The waiter is a child of the context and owns the timer, so when the context goes, timer and
    // connection go too and `done` does not run.
    auto *timer = new Timer(waiter);
    timer->setSingleShot(true);
    connect(this, &CoachManifestSource::manifestSignalCompleted, waiter, [this, waiter, timer, done] {
        const auto manifest = m_signalValue;
        // deleteLater acts only on a later turn, so the timer is stopped now to keep a timeout
        // from answering a second time.
        timer->stop();
        waiter->deleteLater();
        done(manifest);
    });
    connect(timer, &Timer::timeout, waiter, [this, waiter, done] {
        // The same rule from the other side: a completion that arrives before the waiter is
        // deleted must not call `done` again.
        disconnect(this, nullptr, waiter, nullptr);
        qWarning().noquote() << QStringLiteral("[CoachUpdater] waitForManifest timed out after %1s")
                                    .arg(kManifestWait.count());
        waiter->deleteLater();
        done(std::nullopt);
    });
    timer->start(kManifestWait);
}

void CoachManifestSource::fetchProductionManifest(QObject *context,
                                                  std::function<void(const std::optional<CoachManifest> &)> done)
{
    QPointer<QObject> guard(context);
    // The lambda does not capture `this`: the result goes to the caller alone and cannot replace
    // the current track's manifest.
    m_fetcher->fetchVerifiedManifest(productionManifestUrl(baseUrl()), [guard, done = std::move(done)](const auto &fetched) {
        if (guard)
            done(fetched ? std::optional<CoachManifest>(fetched->manifest) : std::nullopt);
    });
}

} // namespace kestrevan
