/*
 * Reads and writes a player's statistics for the three match phases. The model fetches each phase
 * object by key and passes it to PhaseData, which first looks for the empty markers and only then
 * has the role's class parse the statistics. Writing takes the same path back, with an empty phase
 * turned into a marker that reads as empty again.
 */
#include "data/models/pga_detailed/phase_wise_stats.h"

#include "data/models/pga_detailed/phase_value_readers.h"

namespace kestrevan {

namespace {

const QString kEmptyMarkerKey = QStringLiteral("Empty");
const QString kPhaseErrorKey = QStringLiteral("error");
const QString kHeroDamageDealtKey = QStringLiteral("hero_damage_dealt");
const QString kPhaseMetadataKey = QStringLiteral("metadata");
const QString kLegacyLatePhaseKey = QStringLiteral("30_plus_min");

bool marksEmptyPhase(const QJsonObject &json)
{
    if (json.isEmpty() || json.contains(kEmptyMarkerKey) || json.contains(kPhaseErrorKey))
        return true;
    const QJsonValue damage = json.value(kHeroDamageDealtKey);
    // The marker can sit one level down: {"hero_damage_dealt": {"Empty": "x"}} empties the whole
    // phase, whatever other statistics it holds.
    return damage.isObject() && damage.toObject().contains(kEmptyMarkerKey);
}

} // namespace

const PhaseData &PhaseData::empty()
{
    static const PhaseData phase;
    return phase;
}

PhaseData PhaseData::fromJson(const QJsonObject &json, QStringView position, MatchPhase phase,
                              const JsonOrderIndex &order)
{
    // Must come before the stats are parsed, or a marker object would become a non-empty phase.
    if (marksEmptyPhase(json))
        return empty();
    PhaseData data;
    data.isEmpty = false;
    data.stats = PhaseStats::fromJson(json, position, phase);
    const QJsonValue metadata = json.value(kPhaseMetadataKey);
    // Any other value counts as present: a metadata of 5 is read as an empty object, so the field
    // is still set.
    if (!metadata.isUndefined() && !metadata.isNull())
        data.metadata = StatMetaData::fromJson(pga::_asStringMap(metadata), order.member(kPhaseMetadataKey));
    return data;
}

OrderedJsonObject PhaseData::toJson(MatchPhase phase) const
{
    if (isEmpty || !stats) {
        OrderedJsonObject json;
        json.insert(kEmptyMarkerKey, QStringLiteral("Match ended before this phase"));
        return json;
    }
    OrderedJsonObject json = stats->toJson(phase);
    if (metadata)
        json.insert(kPhaseMetadataKey, metadata->toJson());
    return json;
}

bool operator==(const PhaseData &a, const PhaseData &b)
{
    // Equal pointers cover a shared instance and two nulls; otherwise both must be set before
    // equals may dereference them.
    const bool sameStats = a.stats == b.stats || (a.stats && b.stats && a.stats->equals(*b.stats));
    return a.isEmpty == b.isEmpty && sameStats && a.metadata == b.metadata;
}

const PhaseData &PhaseWiseStatsModel::phase(MatchPhase phase) const
{
    switch (phase) {
    case MatchPhase::Minutes0To10:
        return phase010;
    case MatchPhase::Minutes10To30:
        return phase1030;
    case MatchPhase::Minutes30Plus:
        break;
    }
    return phase30Plus;
}

PhaseWiseStatsModel PhaseWiseStatsModel::fromJson(const QJsonObject &json, QStringView position,
                                                  const JsonOrderIndex &order)
{
    const auto read = [&](MatchPhase phase, const QString &key) {
        // An absent phase becomes {} here, which PhaseData reads as empty. The value and its order
        // index must be taken under the same key.
        return PhaseData::fromJson(pga::_asStringMap(json.value(key)), position, phase, order.member(key));
    };
    QString lateKey = phaseStatsKey(MatchPhase::Minutes30Plus);
    const QJsonValue late = json.value(lateKey);
    // Older analyses name the last phase "30_plus_min".
    if (late.isUndefined() || late.isNull())
        lateKey = kLegacyLatePhaseKey;
    PhaseWiseStatsModel model;
    model.phase010 = read(MatchPhase::Minutes0To10, phaseStatsKey(MatchPhase::Minutes0To10));
    model.phase1030 = read(MatchPhase::Minutes10To30, phaseStatsKey(MatchPhase::Minutes10To30));
    model.phase30Plus = read(MatchPhase::Minutes30Plus, lateKey);
    return model;
}

OrderedJsonObject PhaseWiseStatsModel::toJson() const
{
    OrderedJsonObject json;
    // Uses the current key names, so a last phase read from "30_plus_min" is written back under
    // "30+_min".
    for (const MatchPhase each : kMatchPhases)
        json.insert(phaseStatsKey(each), phase(each).toJson(each));
    return json;
}

} // namespace kestrevan
