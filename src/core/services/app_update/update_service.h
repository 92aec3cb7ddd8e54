#pragma once

#include <QObject>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class Timer;

enum class UpdateState { idle, checking, downloading, ready, failed };

// The code-push update service. Linux builds have no code-push client: the service behaves as a
// build without one (no patch, track "stable", checks that find nothing). The application
// self-update replaces the checks when a client exists.
class UpdateService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using MetadataDone = std::function<void(const QVariantMap &metadata)>;

    static constexpr int kFirstCheckSeconds = 30;
    static constexpr int kCheckIntervalSeconds = 3600;

    explicit UpdateService(QObject *parent = nullptr);
    ~UpdateService() override;

    static UpdateService &instance();

    // Once: reads the booted patch, then schedules the first check after 30 s and one every hour.
    void initialize(Done done);
    // {"patch_number": the booted patch, absent without a client, "track": "stable"}.
    void readPatchMetadata(MetadataDone done) const;
    // The patch this process booted with: none without a code-push client.
    std::optional<int> bootedPatchNumber() const { return std::nullopt; }

    // While `skip` answers true (a full release is on offer), checks are skipped.
    void setCheckSkipRule(std::function<bool()> skip) { m_skipCheck = std::move(skip); }

    UpdateState state() const { return m_state; }
    int checksRun() const { return m_checks; }
    void setStateForTesting(UpdateState state);

signals:
    void changed();

private:
    void check();

    UpdateState m_state = UpdateState::idle;
    bool m_initialized = false;
    int m_checks = 0;
    Timer *m_timer = nullptr;
    std::function<bool()> m_skipCheck;
};

} // namespace kestrevan
