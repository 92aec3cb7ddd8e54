#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/ai_phase_analysis.h"
#include "data/models/pga_detailed/detection_vision.h"
#include "data/models/pga_detailed/general_match_info.h"
#include "data/models/pga_detailed/graph_info.h"
#include "data/models/pga_detailed/hero_specific_info.h"
#include "data/models/pga_detailed/json_number.h"
#include "data/models/pga_detailed/key_item.h"
#include "data/models/pga_detailed/phase_wise_stats.h"
#include "data/models/pga_detailed/role_wise_metrics.h"
#include "data/models/pga_detailed/session_screen.h"
#include "data/models/pga_detailed/summary.h"
#include "data/models/pga_detailed/universal_metrics.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

namespace kestrevan {

// One match's post-game analysis as the statistics service sends it and the cache keeps it.
// Read once, then shared and never changed.
struct PGADetailsModel {
    QString status; // lower-cased: "pending", "failed", anything else is finished
    QString failureDisplay;
    QString failureReason;
    DetectionVision detectionVision;
    GeneralMatchInfo generalMatchInfo;
    GraphInfo graphInfo;
    HeroSpecificInfo heroSpecificInfo;
    QList<std::pair<QString, KeyItem>> keyItemsTiming; // item name first, in document order
    QList<std::pair<QString, QString>> levelProgress;  // in document order
    PhaseWiseStatsModel phaseWiseStats;
    RoleWiseMetricsModel roleWiseMetrics;
    SessionScreen sessionScreen;
    Summary summary;
    JsonNumber totalHeroHealingDone;
    UniversalMetrics universalMetrics;
    AiPhaseAnalysisModel aiPhaseAnalysis = AiPhaseAnalysisModel::empty();

    bool isPending() const { return status == u"pending"; }
    bool isFailed() const { return status == u"failed"; }
    bool isPendingOrFailed() const { return isPending() || isFailed(); }

    // Every key has a default. A section that is not an object (null excepted), a key item that is
    // not an object, a non-number "total_hero_healing_done" or a wrong type inside a section throws
    // JsonTypeError: no partial record. `order` is the index of the text `json` was decoded from.
    static PGADetailsModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    // The sixteen keys in reading order; its text reads back to an equal record.
    OrderedJsonObject toJson() const;

    friend bool operator==(const PGADetailsModel &, const PGADetailsModel &) = default;
};

// The record of a decoded document, for a worker thread: it reads only its arguments.
PGADetailsModel parsePGADetailsForCompute(const QJsonObject &json, const JsonOrderIndex &order = {});
// The same from the document's text, decoding included. Throws JsonFormatError when the text is
// not a JSON object.
PGADetailsModel parsePGADetailsForCompute(const QByteArray &text);

} // namespace kestrevan
