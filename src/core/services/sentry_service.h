#pragma once

#include "core/errors/error_sink.h"
#include "core/services/error_reports/ordered_fields.h"
#include "core/services/error_reports/report_client.h"
#include "core/services/error_reports/report_event.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

namespace platform {
class PackageInfo;
}

class ConsentReader;
class DiagnosticHttp;
struct PerfAlert;

// What the error reports say about the window's display.
struct DisplayMetrics {
    double physicalWidth = 0;  // pixels
    double physicalHeight = 0; // pixels
    double devicePixelRatio = 1;
    double refreshRate = 0; // Hz
};

// What the error reports are built with (outside the class, so that its defaults can serve as a
// default argument of the constructor).
struct SentryServiceDependencies {
    std::shared_ptr<DiagnosticHttp> http;           // empty: over the network
    const platform::PackageInfo *package = nullptr; // none: no release, version "unknown"
};

// The one place through which the system sends error reports, warnings and breadcrumbs. Every
// operation that reports checks the telemetry consent at the moment of the call; the client that
// sends exists only when consent was on when error reporting started, so a report leaves the
// machine only with consent at both moments. Adds the system's own context to every report and
// drops every tag, context entry or extra whose key names a Steam id. Never makes a caller fail.
class SentryService final : public ErrorSink {
public:
    // One recordError call as the callers made it, kept whether or not it was sent.
    struct RecordedError {
        QString error;
        QString stackTrace;
        std::optional<QString> reason;
    };

    using Dependencies = SentryServiceDependencies;

    static constexpr char kPlatform[] = "linux";
    static constexpr int kMaxRecordedErrors = 50;

    // `consent` is asked before every report and must outlive the service.
    explicit SentryService(const ConsentReader &consent, Dependencies dependencies = {});
    ~SentryService() override;
    SentryService(const SentryService &) = delete;
    SentryService &operator=(const SentryService &) = delete;

    // The one start-up created.
    static SentryService &instance();

    // "steam_id" or "steamid" in any capitals; keys that merely contain them are not.
    static bool isSteamIdKey(const QString &key);

    // The client configuration for a run: with consent the DSN, the release "<prefix>@<version>"
    // (none when the package information cannot be read) and sample rates 0.25 and 0.1; without
    // consent an empty DSN and rates of 0. The hooks are the service's own.
    ErrorReportOptions sdkOptions(bool consent, const QString &dsn);
    // Start-up: reads the consent once and configures the client. Without consent (or with a
    // refused DSN) nothing is created, and nothing is sent for the rest of the run. Runs once.
    // `dsn` replaces the configured one (tests point it at a loopback server).
    void startErrorReporting(const std::optional<QString> &dsn = std::nullopt);
    bool isReportingEnabled() const { return m_client != nullptr; }
    ErrorReportClient *client() const { return m_client.get(); }

    // An exception report at level "error"; `reason` becomes the "kestrevan" context's "reason".
    void recordError(const QString &error, const QString &stackTrace,
                     const std::optional<QString> &reason = std::nullopt) override;
    // The same, with `errorType` naming the error's kind (kToolkitErrorType for the toolkit's own
    // messages).
    void recordError(const QString &error, const QString &stackTrace, const std::optional<QString> &reason,
                     const QString &errorType);
    // An exception report at level "error" carrying `tags` (start-up failures name their step so).
    void captureException(const QString &error, const QString &stackTrace, const QMap<QString, QString> &tags);
    // A message report at level "warning"; non-empty extras go to the "handled_warning" context.
    void captureHandledWarning(const QString &message, const std::optional<QStringList> &fingerprint,
                               const QMap<QString, QString> &tags, const QVariantMap &extras = {});
    // A message report at `level` carrying `tags` and one named context.
    void captureMessageWithContext(const QString &message, const QString &level,
                                   const QMap<QString, QString> &tags, const QString &contextName,
                                   const QJsonObject &context);
    // A message report at `level` ("error", "warning") grouped by `fingerprint`.
    void captureMessage(const QString &message, const QString &level, const QStringList &fingerprint,
                        const QMap<QString, QString> &tags);
    // Adds a breadcrumb to the next reports; data values are kept as text.
    void breadcrumb(const QString &message, const QString &category, const QVariantMap &data,
                    const QString &level = QStringLiteral("info"));
    // A breadcrumb with the message only.
    void log(const QString &message);

    // Stored for every later report, replacing one with the same key. Keys naming a Steam id
    // are dropped. Not gated by consent.
    void setCustomKey(const QString &key, const QJsonValue &value) override;
    // A tag every later report carries, replacing one with the same key; Steam-id keys are dropped.
    void setTag(const QString &key, const QString &value);
    QMap<QString, QString> scopeTags() const { return m_scopeTags; }
    void setUserId(const QString &uid);
    void setPreloginId(const QString &id);
    // Forgets the user id and the pre-login id; custom keys stay.
    void clearUser();

    // A coach failure: a message report at `level` with the incident, heartbeat and forensics as
    // contexts and the fault handler's tail as the attachment "faulthandler.dump".
    void captureCoachFailure(const QString &message, const QJsonObject &incident,
                             const QStringList &fingerprint, const QString &level,
                             const QMap<QString, QString> &tags,
                             const std::optional<QJsonObject> &heartbeat = std::nullopt,
                             const std::optional<QJsonObject> &forensics = std::nullopt,
                             const std::optional<QString> &faulthandlerTail = std::nullopt);

    // A performance alert as a message report at level "warning": "[perf] " and the alert's
    // message, fingerprint "perf", the alert's report name and route, the perf_* tags and the
    // "perf_alert" context (value, message, then the alert's extra entries). Nothing without
    // consent now; never fails its caller.
    void capturePerformanceAlert(const PerfAlert &alert);

    // The before-send hooks: the event to send, or nothing to drop it (no consent now).
    std::optional<ReportEvent> enrichEvent(ReportEvent event);
    std::optional<ReportEvent> enrichTransaction(ReportEvent transaction);

    // Set by the UI layer: the first window's display, or nothing when there is none yet.
    void setDisplayMetricsProvider(std::function<std::optional<DisplayMetrics>()> provider);
    // Where the "perf" member of the "kestrevan" context comes from: the performance monitor's
    // report context, set by start-up.
    void setPerfContextProvider(std::function<QJsonObject()> provider);
    // The "perf" member: the provider's map, or {"error": "unavailable"} when it cannot be built
    // (it throws, or none is set yet).
    QJsonObject perfContext();

    QString platform();   // "linux", once known
    QString appVersion(); // formatAppVersion of the package, or "unknown"
    QJsonObject customKeys() const { return m_customKeys.toJsonObject(); }
    std::optional<QString> userId() const { return m_userId; }
    std::optional<QString> preloginId() const { return m_preloginId; }
    QList<RecordedError> recordedErrors() const { return m_recorded; }

private:
    bool consent() const;
    void ensurePlatformAndVersion();
    // Hands a report to the client; enrichment runs on a later turn of the event loop.
    void submit(ReportEvent event);
    // A message report with `tags`, completed by `fill`, sent only with consent; never throws.
    void sendMessage(const QString &message, const QString &level, const QMap<QString, QString> &tags,
                     const std::function<void(ReportEvent &)> &fill);
    OrderedFields kestrevanContext(const ReportEvent &event);
    OrderedFields displayTags() const;
    void applyUserAndTags(ReportEvent &event) const;

    const ConsentReader &m_consent;
    Dependencies m_dependencies;
    std::unique_ptr<ErrorReportClient> m_client;
    bool m_started = false;
    bool m_consentAtStart = false;
    std::optional<QString> m_platform;
    std::optional<QString> m_appVersion;
    std::optional<QString> m_userId;
    std::optional<QString> m_preloginId;
    OrderedFields m_customKeys;
    QMap<QString, QString> m_scopeTags;
    QList<RecordedError> m_recorded;
    std::function<std::optional<DisplayMetrics>()> m_displayMetrics;
    std::function<QJsonObject()> m_perfContext;
};

} // namespace kestrevan
