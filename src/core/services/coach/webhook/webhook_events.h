#pragma once

#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

namespace kestrevan {

// The coached-session controller's answer to a delivered match end.
enum class MatchEndDisposition { recorded, endedNotRecorded, malformed, noHandler };
// What the live-match gate did with a match end or a session end.
enum class GatedMatchEnd { dispatched, deferredLiveMatch, ignoredNotLiveMatch, duplicate };
enum class GatedSessionEnd { dispatched, deferredLiveMatch, duplicate };

struct GatedMatchEndResult {
    GatedMatchEndResult(GatedMatchEnd outcome = GatedMatchEnd::dispatched,
                        std::optional<MatchEndDisposition> result = std::nullopt, std::exception_ptr error = nullptr)
        : outcome(outcome), result(result), error(std::move(error))
    {
    }

    GatedMatchEnd outcome = GatedMatchEnd::dispatched;
    std::optional<MatchEndDisposition> result; // only for `dispatched`
    std::exception_ptr error;                  // the handler failed: the webhook answers 500
};

// A body's "match_id" as text: texts as they are, numbers in decimal; empty when absent or null.
QString webhookMatchIdText(const QJsonValue &value);

// The enumerators' names, as webhook answers carry them.
QString matchEndDispositionName(MatchEndDisposition value);
QString gatedMatchEndName(GatedMatchEnd value);
QString gatedSessionEndName(GatedSessionEnd value);

} // namespace kestrevan
