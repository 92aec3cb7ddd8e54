#pragma once

#include "core/services/analytics/analytics_event.h"
#include "core/services/analytics/session_metrics.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

namespace platform {
class PackageInfo;
}

class ConsentReader;
class DiagnosticHttp;
class StorageService;
class SystemFacts;

// What analytics is built with (outside the class, so that its defaults can serve as a default
// argument of the constructor).
struct AnalyticsServiceDependencies {
    std::shared_ptr<DiagnosticHttp> http;           // empty: over the network
    std::shared_ptr<SystemFacts> system;            // empty: this machine
    const platform::PackageInfo *package = nullptr; // none: the version is "unknown"
};

// Product-analytics events, posted one by one to the analytics service's capture endpoint under
// one distinct id per installation (anonymous until sign-in, then the Steam id). Every event
// carries the application, profile, system and session properties. Event names and property texts
// at every depth pass the secret redactor (a value under a secret-like name goes whole) before
// they are kept or sent. Nothing is sent unless init() got a project token and the telemetry
// consent is on at the moment of the call. No batching, no retries, nothing stored on disk but
// the distinct id.
class AnalyticsService : public QObject {
    Q_OBJECT

public:
    using Dependencies = AnalyticsServiceDependencies;

    static constexpr char kPlatform[] = "linux";
    static constexpr std::chrono::milliseconds kRequestTimeout{std::chrono::seconds{10}};
    // The history is for the diagnostics of this run; older entries are dropped.
    static constexpr int kMaxEventHistory = 200;

    // `consent` is asked before every event; `storage` keeps the distinct id. Both must outlive
    // the service.
    AnalyticsService(const ConsentReader &consent, StorageService &storage, Dependencies dependencies = {},
                     QObject *parent = nullptr);
    ~AnalyticsService() override;

    // The one start-up created.
    static AnalyticsService &instance();

    // Loads or creates the distinct id; with a non-empty token (and an https or loopback
    // endpoint) enables sending for the rest of the run.
    void init(const QString &projectToken);
    // Sign-in: the Steam id becomes the distinct id; with sending allowed the service is told.
    void identify(const QString &steamId);
    // Sign-out: a new anonymous id and a new session.
    void reset();
    // Builds the event (after the system context is known) and starts its upload; never waits for it.
    void logEvent(const QString &name, const QVariantMap &parameters = {});
    // Remembers the screen and logs "<screen>_view".
    void logScreenView(const QString &screenName);
    // Stored for later events; `done` runs once the system context is known.
    void setProfileAnalyticsContext(std::optional<int> rankInfo, std::optional<QString> rankName,
                                    std::optional<double> averageScore, std::function<void()> done = {});
    void syncUserAnalyticsContext(std::function<void()> done = {});

    // The UI's frame timings; counted from init() on.
    void onFrameTimings(const QList<FrameTiming> &frames);
    // Set by the UI layer: the number of displays, or nothing when it cannot tell (1 is used).
    void setDisplayCountProvider(std::function<std::optional<int>()> provider);

    bool isEnabled() const { return m_enabled; }
    std::optional<QString> distinctId() const { return m_distinctId; }
    std::optional<QDateTime> sessionStart() const { return m_sessionStart; }
    const SessionMetrics &sessionMetrics() const { return m_metrics; }
    // Newest first.
    QList<EventEntry> eventHistory() const { return m_history; }

    void clearEventHistoryForTesting() { m_history.clear(); }

signals:
    void eventHistoryChanged();

private:
    enum class ContextState { NotStarted, Gathering, Ready };

    bool shouldSend() const;
    void persistDistinctId();
    static QString generateDistinctId();
    void ensureCommonContextReady(std::function<void()> then);
    void sampleMemory();
    OrderedFields buildProperties(const QVariantMap &parameters);
    void send(const EventEntry &entry);
    void setStatus(quint64 sequence, EventStatus status);
    void post(const QByteArray &body,
              std::function<void(std::optional<int> status, std::chrono::milliseconds)> done);

    const ConsentReader &m_consent;
    StorageService &m_storage;
    Dependencies m_dependencies;
    std::shared_ptr<DiagnosticHttp> m_http; // set by init(): the "client"
    QUrl m_captureUrl;
    std::optional<QString> m_token;
    std::optional<QString> m_distinctId;
    bool m_enabled = false;

    std::optional<QString> m_platform;
    std::optional<QString> m_appVersion;
    std::optional<QString> m_screenName;
    std::optional<int> m_rankInfo;
    std::optional<QString> m_rankName;
    std::optional<double> m_averageScore;

    ContextState m_contextState = ContextState::NotStarted;
    QList<std::function<void()>> m_contextWaiters;
    std::optional<QDateTime> m_sessionStart;
    std::optional<int> m_displayCount;
    std::optional<int> m_cpuCores;
    std::optional<qint64> m_totalRamMb;
    QString m_gpuModel = QStringLiteral("unknown");
    std::function<std::optional<int>()> m_displayCountProvider;

    bool m_frameTimingsAttached = false;
    SessionMetrics m_metrics;
    QList<EventEntry> m_history;
    quint64 m_nextSequence = 1;
};

} // namespace kestrevan
