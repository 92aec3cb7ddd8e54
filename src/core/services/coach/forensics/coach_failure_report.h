#pragma once

#include "core/services/error_reports/ordered_fields.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The kinds of coach failure the application reports, with the text reports carry.
enum class CoachFailureClass {
    coachWontLaunch,
    coachWontStart,
    coachCrashed,
    coachHung,
    sentinelDead,
    observabilityMisconfigured,
    coachRecovered,
    coachRestartPaused,
};

// "coach_wont_launch", "coach_wont_start", "coach_crashed", ...
QString coachFailureClassText(CoachFailureClass failureClass);

// The error-report service's levels.
namespace report_level {
inline constexpr char kInfo[] = "info";
inline constexpr char kWarning[] = "warning";
inline constexpr char kError[] = "error";
inline constexpr char kFatal[] = "fatal";
} // namespace report_level

// One coach failure report as it goes to the error-report service. Extras travel as the context
// "coach_incident".
struct CoachFailureReport {
    QString message;
    QString level = QString::fromLatin1(report_level::kError);
    QStringList fingerprint;
    OrderedFields tags;
    OrderedFields extras;
    std::optional<QJsonObject> heartbeat;
    std::optional<QJsonObject> forensics;
    std::optional<QString> faulthandlerTail;

    // The bounds of what leaves the machine: much of a report comes from the coach's own files.
    static constexpr qsizetype kMaxMessageChars = 8192;
    static constexpr qsizetype kMaxFingerprintParts = 16;
    static constexpr qsizetype kMaxFingerprintChars = 200;
    static constexpr qsizetype kMaxTags = 64;
    static constexpr qsizetype kMaxTagKeyChars = 32;
    static constexpr qsizetype kMaxTagValueChars = 200;
    static constexpr qsizetype kMaxContextTextChars = 4096;
    static constexpr qsizetype kMaxContextBytes = 64 * 1024;
    static constexpr int kMaxContextDepth = 8;
    static constexpr qsizetype kMaxFaulthandlerChars = 16384;
    // Added to a context whose entries did not all fit: the number left out.
    static constexpr char kOmittedKey[] = "omitted_entries";

    // This report with every text redacted, then cut to the bounds above (redaction first, so a
    // cut cannot split a secret out of the redactor's sight). A dump keeps its end.
    CoachFailureReport sanitized() const;
};

// The redaction and bounds of sanitized() over one context.
QJsonObject sanitizedReportContext(const OrderedFields &fields);

} // namespace kestrevan
