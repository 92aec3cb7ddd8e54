/*
 * Turns a whole analysis document into one record and back. The text overload decodes the bytes,
 * builds an order index from the same text and hands both to fromJson(); the other overload takes
 * them ready-made. fromJson() gives each section its object and, where order or number spelling
 * matters, the matching part of the index. The hero section's position is needed before the phase
 * and role sections can be read. An exception from a section leaves the caller without a record.
 */
#include "data/models/pga_detailed/pga_details_model.h"

#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/strict_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kestrevan {

namespace {

const QString kStatusKey = QStringLiteral("status");
const QString kFailureDisplayKey = QStringLiteral("failure_display");
const QString kFailureReasonKey = QStringLiteral("failure_reason");
const QString kDetectionVisionKey = QStringLiteral("detection_vision");
const QString kGeneralMatchInfoKey = QStringLiteral("general_match_info");
const QString kGraphInfoKey = QStringLiteral("graph_info");
const QString kHeroSpecificInfoKey = QStringLiteral("hero_specific_info");
const QString kKeyItemsTimingKey = QStringLiteral("key_items_timing");
const QString kLevelProgressKey = QStringLiteral("level_progress");
const QString kPhaseWiseStatsKey = QStringLiteral("phase_wise_stats");
const QString kRoleWiseMetricsKey = QStringLiteral("role_wise_metrics");
const QString kSessionScreenKey = QStringLiteral("session_screen");
const QString kSummaryKey = QStringLiteral("summary");
const QString kRecordHealingKey = QStringLiteral("total_hero_healing_done");
const QString kUniversalMetricsKey = QStringLiteral("universal_metrics");
const QString kAiPhaseAnalysisKey = QStringLiteral("ai_phase_analysis");
const QString kPositionKey = QStringLiteral("position");
const QString kMapMetadataKey = QStringLiteral("metadata");

// The entries of an object in document order without "metadata" and "_"-prefixed bookkeeping;
// anything but an object gives none. `entry` turns (key, value, index of the object) into a value.
template <typename Entry, typename Make>
QList<std::pair<QString, Entry>> filteredMap(const QJsonObject &json, const QString &key,
                                             const JsonOrderIndex &order, Make entry)
{
    QList<std::pair<QString, Entry>> entries;
    const QJsonValue value = json.value(key);
    // A missing key gives an undefined value, so absent, null, array and scalar values all end
    // here with an empty list instead of an exception.
    if (!value.isObject())
        return entries;
    const QJsonObject object = value.toObject();
    // The index is narrowed along with the object, so names looked up in it below are relative to
    // this object and not to the document.
    const JsonOrderIndex objectOrder = order.member(key);
    // QJsonObject keeps its keys sorted, so the document's order has to come from the index:
    // members written as "b", "a" would otherwise come out as "a", "b".
    for (const QString &name : objectOrder.orderedKeys(object)) {
        // Skipped before `entry` runs, so a "metadata" member that is no object cannot make
        // keyItemOf() throw.
        if (name == kMapMetadataKey || name.startsWith(u'_'))
            continue;
        entries.append({name, entry(name, object.value(name), objectOrder)});
    }
    return entries;
}

// The index goes unused here; the parameter is needed because filteredMap() passes three arguments
// to each `entry`.
KeyItem keyItemOf(const QString &name, const QJsonValue &value, const JsonOrderIndex &)
{
    // A single malformed item fails the whole record. The message carries the path, such as
    // "key_items_timing.blink", since the name alone would not tell which section it came from.
    if (!value.isObject())
        throw JsonTypeError(strict::typeErrorMessage(kKeyItemsTimingKey + u'.' + name, QStringLiteral("an object")));
    return KeyItem::fromJson(value.toObject());
}

// Null is handled first and becomes the text "null". For the rest, the index tells whether the
// number was spelled as a real in the document.
QString levelTextOf(const QString &name, const QJsonValue &value, const JsonOrderIndex &order)
{
    return value.isNull() ? QStringLiteral("null") : strict::anyValueText(value, order.isReal(name));
}

} // namespace

PGADetailsModel PGADetailsModel::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    PGADetailsModel record;
    // Lower-casing is what lets isPending() and isFailed() compare with fixed spellings: "Failed"
    // is stored as "failed".
    record.status = pga::readAnyText(json, kStatusKey, order).toLower();
    record.failureDisplay = pga::readAnyText(json, kFailureDisplayKey, order);
    record.failureReason = pga::readAnyText(json, kFailureReasonKey, order);

    record.detectionVision = DetectionVision::fromJson(pga::readObject(json, kDetectionVisionKey));
    record.generalMatchInfo = GeneralMatchInfo::fromJson(pga::readObject(json, kGeneralMatchInfoKey));
    record.graphInfo = GraphInfo::fromJson(pga::readObject(json, kGraphInfoKey));
    // The raw hero object and its index are kept in locals because they are used twice: for the
    // section itself and for the position further down.
    const QJsonObject hero = pga::readObject(json, kHeroSpecificInfoKey);
    const JsonOrderIndex heroOrder = order.member(kHeroSpecificInfoKey);
    record.heroSpecificInfo = HeroSpecificInfo::fromJson(hero, heroOrder);

    record.keyItemsTiming = filteredMap<KeyItem>(json, kKeyItemsTimingKey, order, keyItemOf);
    record.levelProgress = filteredMap<QString>(json, kLevelProgressKey, order, levelTextOf);

    // From the raw object: the parsed section's position defaults to "", the role default is carry.
    const QString position = pga::readAnyText(hero, kPositionKey, heroOrder, QStringLiteral("carry"));
    // The same position goes to this section and to the role metrics, so both are read for one
    // role. If the hero object has no position, both are read as "carry" while heroSpecificInfo
    // keeps its own default.
    record.phaseWiseStats = PhaseWiseStatsModel::fromJson(pga::readObject(json, kPhaseWiseStatsKey), position,
                                                          order.member(kPhaseWiseStatsKey));
    record.roleWiseMetrics = RoleWiseMetricsModel::fromJson(pga::readObject(json, kRoleWiseMetricsKey), position,
                                                            order.member(kRoleWiseMetricsKey));

    record.sessionScreen = SessionScreen::fromJson(pga::readObject(json, kSessionScreenKey),
                                                   order.member(kSessionScreenKey));
    record.summary = Summary::fromJson(pga::readObject(json, kSummaryKey));
    record.totalHeroHealingDone = pga::readNumber(json, kRecordHealingKey, order);
    record.universalMetrics = UniversalMetrics::fromJson(pga::readObject(json, kUniversalMetricsKey),
                                                         order.member(kUniversalMetricsKey));
    // A broken take is not worth losing the whole analysis over.
    if (const std::optional<QJsonObject> ai = pga::objectOrNothing(json.value(kAiPhaseAnalysisKey)))
        record.aiPhaseAnalysis = AiPhaseAnalysisModel::fromJson(*ai, order.member(kAiPhaseAnalysisKey));
    // Without a usable AI object, aiPhaseAnalysis still holds the empty() value from its
    // initializer, and toJson() writes that under its key.
    return record;
}

OrderedJsonObject PGADetailsModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(kStatusKey, status);
    json.insert(kFailureDisplayKey, failureDisplay);
    json.insert(kFailureReasonKey, failureReason);
    json.insert(kDetectionVisionKey, detectionVision.toJson());
    json.insert(kGeneralMatchInfoKey, generalMatchInfo.toJson());
    json.insert(kGraphInfoKey, graphInfo.toJson());
    json.insert(kHeroSpecificInfoKey, heroSpecificInfo.toJson());
    // Filled from the list in its stored order, so the order of the document survives being
    // written and read again.
    OrderedJsonObject keyItems;
    for (const auto &[name, item] : keyItemsTiming)
        keyItems.insert(name, item.toJson());
    json.insert(kKeyItemsTimingKey, keyItems);
    OrderedJsonObject levels;
    // Levels are stored as texts and written as strings: a null level was read as "null" and goes
    // out as the string "null", no longer as a JSON null.
    for (const auto &[name, text] : levelProgress)
        levels.insert(name, text);
    json.insert(kLevelProgressKey, levels);
    json.insert(kPhaseWiseStatsKey, phaseWiseStats.toJson());
    json.insert(kRoleWiseMetricsKey, roleWiseMetrics.toJson());
    json.insert(kSessionScreenKey, sessionScreen.toJson());
    json.insert(kSummaryKey, summary.toJson());
    // The number inserts itself under the key, so this call's place in the sequence sets the key's
    // place in the output.
    totalHeroHealingDone.writeTo(json, kRecordHealingKey);
    json.insert(kUniversalMetricsKey, universalMetrics.toJson());
    json.insert(kAiPhaseAnalysisKey, aiPhaseAnalysis.toJson());
    return json;
}

PGADetailsModel parsePGADetailsForCompute(const QJsonObject &json, const JsonOrderIndex &order)
{
    return PGADetailsModel::fromJson(json, order);
}

PGADetailsModel parsePGADetailsForCompute(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Must come before the object check: a failed parse returns a null document, for which
    // isObject() is false too. So "{" is reported as invalid JSON, while "[1]" parses and is
    // reported as not an object.
    if (error.error != QJsonParseError::NoError)
        throw JsonFormatError(QStringLiteral("The analysis is not valid JSON: ") + error.errorString());
    if (!document.isObject())
        throw JsonFormatError(QStringLiteral("The analysis is not a JSON object"));
    // The text is scanned a second time because the decoded object no longer knows its member
    // order. The index must come from this very text to fit the object.
    return PGADetailsModel::fromJson(document.object(), JsonOrderIndex::fromJson(text));
}

} // namespace kestrevan
