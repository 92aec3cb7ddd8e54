#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class CodePushClient;
class Timer;
class UpdateChecker;

// The views switch on this order.
enum class UpdateState { idle, checking, downloading, ready, failed };

// "UpdateState." + the state's name.
QString updateStateText(UpdateState state);
// The version, with "+patch" and the number when the running code came from a patch.
QString formatVersionLabel(const QString &version, std::optional<int> patch);

struct UpdateServiceDependencies {
    std::shared_ptr<UpdateChecker> checker{}; // empty: the checker over the unavailable client
    std::shared_ptr<CodePushClient> client{}; // the booted patch's source; empty: the unavailable client
    // "1.4.0+17"; throws when the package information cannot be read.
    std::function<QString()> appVersion{};
    std::function<void(const QString &)> log{}; // default: the debug log
    Clock *clock = nullptr;                     // empty: the project clock
};

// The code-push update service: checks for a patch 30 s after start-up and then hourly, downloads
// it in the background and restarts through the quit-and-relaunch sequence when asked. Checks are
// skipped while a full-app update is on offer. Never throws to its callers: errors become log
// lines and the state failed.
class UpdateService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using MetadataDone = std::function<void(const QVariantMap &metadata)>;
    using Dependencies = UpdateServiceDependencies;

    static constexpr int kFirstCheckSeconds = 30;
    static constexpr int kCheckIntervalSeconds = 3600;
    static constexpr char kUnknownVersion[] = "(unknown)";

    explicit UpdateService(QObject *parent = nullptr);
    explicit UpdateService(Dependencies dependencies, QObject *parent = nullptr);
    ~UpdateService() override;

    static UpdateService &instance();

    // Once: reads the version and the booted patch, logs them and arms the first check (30 s)
    // and the hourly one.
    void initialize(Done done);
    // A check that runs even while another is in progress.
    void checkNow();
    // In state ready: restarts the application to apply the patch; otherwise logged and ignored.
    void applyAndRestart();
    // Ready back to idle (the user chose "Later"); nothing in any other state.
    void dismiss();
    // {"patch_number": the running patch or none, "track": the track}; read again each time.
    void readPatchMetadata(MetadataDone done) const;
    // Cancels the timers.
    void dispose();

    // While `skip` answers true (a full release is on offer), checks are skipped. Read at each check.
    void setCheckSkipRule(std::function<bool()> skip) { m_skipCheck = std::move(skip); }

    UpdateState state() const { return m_state; }
    int progress() const { return m_progress; }
    std::optional<QString> targetVersion() const { return m_targetVersion; }
    QString currentVersion() const { return m_currentVersion; }
    QString currentVersionLabel() const { return formatVersionLabel(m_currentVersion, m_bootedPatch); }
    std::optional<QDateTime> lastCheckTime() const { return m_lastCheck; }
    // The patch this process booted with; none for the shipped code.
    std::optional<int> bootedPatchNumber() const { return m_bootedPatch; }
    bool isInitialized() const { return m_initialized; }

    void setStateForTesting(UpdateState state);

signals:
    void changed();

private:
    void _backgroundCheck(bool force);
    void onTarget(const std::optional<QString> &target);
    void onDownloaded(bool downloaded);
    void fail(const QString &context, const std::exception_ptr &error);
    void setState(UpdateState state);
    void markChecked();
    void log(const QString &line) const;
    QString track() const;

    Dependencies m_deps;
    Clock &m_clock;
    UpdateState m_state = UpdateState::idle;
    int m_progress = 0;
    std::optional<QString> m_targetVersion;
    QString m_currentVersion;
    std::optional<int> m_bootedPatch;
    std::optional<QDateTime> m_lastCheck;
    bool m_initialized = false;
    Timer *m_firstCheck = nullptr;
    Timer *m_hourly = nullptr;
    std::function<bool()> m_skipCheck;
};

} // namespace kestrevan
