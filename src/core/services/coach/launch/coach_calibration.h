#pragma once

#include "core/services/storage_settings.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class Clock;
class KeyValueBox;

// What the coach's hardware check said about where its speech engine should run, or what a launch
// made of a coach that cannot run the check.
struct CalibrationResult {
    QString summary; // one sentence for the user
    std::optional<QString> verdict; // "gpu", "cpu", "unknown" or "unsupported"
    std::optional<int> exitCode;
    std::optional<QString> gpuName;
    std::optional<QString> driverVersion;
    std::optional<std::chrono::milliseconds> elapsed;
    std::optional<bool> voiceOnGpu;
    bool fromCache = false;

    // No verdict, or "unknown".
    bool isUnknown() const;
    // For a coach older than the check.
    static CalibrationResult failed();
    // "CalibrationResult(verdict: …, exit: …, …, summary: …)" for the logs.
    QString toString() const;
};

// The first coach version with the hardware check.
inline constexpr char kMinCalibrateCoachVersion[] = "1.8.2";

// The last verdict, kept in the coach updater's box so later launches of the same application and
// coach versions need not check again.
class CalibrationCache {
public:
    static constexpr const char *kRecordKey = storage::kCoachCalibration.key;
    // An "unknown" verdict is retried after this long.
    static constexpr std::chrono::hours kUnknownVerdictLifetime{24};

    // `box` gives the store's box, or null while the store is not open (then the cache is empty
    // and writes are dropped); `print` is the console.
    CalibrationCache(std::function<KeyValueBox *()> box, Clock &clock, std::function<void(const QString &)> print);

    // The stored value; none when absent. Throws when the store cannot be read.
    std::optional<QJsonValue> readRecord() const;
    // Stores `record`, or deletes the key when none. Throws when the store cannot be written.
    void writeRecord(const std::optional<QJsonObject> &record);

    // The stored result for these versions, when one is still valid. A damaged record reads as none.
    std::optional<CalibrationResult> lookup(const QString &appVersion, const QString &coachVersionCore) const;
    // When the record says voice stays on the processor but the coach reported a graphics-processor
    // provider: replaces it by a reconciled marker without a verdict and answers true.
    bool dropIfVoiceContradicted();

    Clock &clock() const { return m_clock; }

private:
    std::function<KeyValueBox *()> m_box;
    Clock &m_clock;
    std::function<void(const QString &)> m_print;
};

} // namespace kestrevan
