#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/match_phase.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The key stat of a phase take. Every member is any value as text.
struct AiKeyStat {
    QString interpretation;
    QString name;
    QString value;

    static AiKeyStat fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const AiKeyStat &, const AiKeyStat &) = default;
};

// The concern of a phase take. Every member is any value as text.
struct AiConcern {
    QString name;
    QString value;
    QString note;

    static AiConcern fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const AiConcern &, const AiConcern &) = default;
};

// The written take on one phase of the match.
struct AiPhase {
    QStringList areasForImprovement;
    QStringList didWell;
    std::optional<AiKeyStat> keyStat;
    std::optional<AiConcern> concern;
    double score = 0; // 0 to 10
    QString scoreJustification;
    QString scoreLogic;

    // The non-empty any-value texts of an array in order (null counts as empty; nothing is
    // trimmed); a value that is not an array gives an empty list.
    static QStringList parseStringList(const QJsonValue &value, const JsonOrderIndex &order);

    // Throws JsonTypeError only when "score" is present and not a number.
    static AiPhase fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const AiPhase &, const AiPhase &) = default;
};

// The AI phase analysis of a match ("ai_phase_analysis") with its generation bookkeeping.
struct AiPhaseAnalysisModel {
    std::optional<AiPhase> phase010;
    std::optional<AiPhase> phase1030;
    std::optional<AiPhase> phase30Plus;
    QString scoreLogic;
    qint64 attemptCount = 0;
    bool fallback = false;
    QString generatedAt;
    QString generationStatus;
    bool isFallback = false;
    QString lastAttemptAt;
    QString model;
    qint64 schemaVersion = 0;

    // The shared analysis of a match without one: equal to fromJson of an empty object.
    static const AiPhaseAnalysisModel &empty();

    const std::optional<AiPhase> &phase(MatchPhase phase) const;

    // Throws JsonTypeError when "attempt_count", "schema_version" or a phase's "score" is present
    // and not a number. A phase that is not an object is absent.
    static AiPhaseAnalysisModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const AiPhaseAnalysisModel &, const AiPhaseAnalysisModel &) = default;
};

} // namespace kestrevan
