/*
 * Reads and writes a soft support's statistics for one phase of a match, along with the nested
 * objects for wisdom runes and save items. The phase object is driven by a table of fields that
 * the shared pga helpers walk with the phase given by the caller. The nested types are coded by
 * hand: each fromJson fills missing counts with 0, and each toJson writes its full set of keys.
 * Save items are the deepest part, a list of purchases plus a map from item to usage detail, each
 * element with its own reader. A wrong type raises an exception, so no partly filled object
 * reaches the caller.
 */
#include "data/models/pga_detailed/soft_support_phase_stats.h"

#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/pga_detailed/phase_stat_table.h"
#include "data/models/pga_detailed/phase_value_readers.h"
#include "data/models/strict_json.h"

namespace kestrevan {

namespace {

using SoftSupport = SoftSupportPhaseStats;

// One row per field: its JSON key, its kind of value and, where given, the one phase it belongs
// to. "wisdom_runes_secured" has three rows, so the phase decides which of three fields it fills;
// without that binding a single received value would land in all of them. A field with no row here
// is neither read nor written, yet it still takes part in the comparison.
constexpr pga::StatField<SoftSupport> kSoftSupportFields[] = {
    pga::text<&SoftSupport::laneResult>("lane_result"),
    pga::integer<&SoftSupport::killsAt10>("kills_at_10"),
    pga::integer<&SoftSupport::assistsAt10>("assists_at_10"),
    pga::integer<&SoftSupport::deathsAt10>("deaths_at_10"),
    pga::integer<&SoftSupport::obsPlaced010>("obs_placed_0_10"),
    pga::integer<&SoftSupport::senPlaced010>("sen_placed_0_10"),
    pga::integer<&SoftSupport::dewarded010>("dewarded_0_10"),
    pga::integer<&SoftSupport::smokeUsed010>("smoke_used_0_10"),
    pga::integer<&SoftSupport::campsStacked010>("camps_stacked_0_10"),
    pga::integer<&SoftSupport::heroDamage010>("hero_damage_0_10"),
    pga::integer<&SoftSupport::lastHits010>("last_hits_0_10"),
    pga::object<&SoftSupport::wisdomRunesSecured010>("wisdom_runes_secured", MatchPhase::Minutes0To10),
    pga::integer<&SoftSupport::kills1030>("kills_10_30"),
    pga::integer<&SoftSupport::assists1030>("assists_10_30"),
    pga::integer<&SoftSupport::deaths1030>("deaths_10_30"),
    pga::integer<&SoftSupport::obsPlaced1030>("obs_placed_10_30"),
    pga::integer<&SoftSupport::senPlaced1030>("sen_placed_10_30"),
    pga::integer<&SoftSupport::dewarded1030>("dewarded_10_30"),
    pga::integer<&SoftSupport::smokeUsed1030>("smoke_used_10_30"),
    pga::integer<&SoftSupport::lastHits1030>("last_hits_10_30"),
    pga::real<&SoftSupport::killParticipation1030>("kill_participation", MatchPhase::Minutes10To30),
    pga::real<&SoftSupport::teamfightParticipation1030>("teamfight_participation", MatchPhase::Minutes10To30),
    pga::object<&SoftSupport::wisdomRunesSecured1030>("wisdom_runes_secured", MatchPhase::Minutes10To30),
    pga::object<&SoftSupport::saveItemsOnAllies1030>("save_items_on_allies", MatchPhase::Minutes10To30),
    pga::integer<&SoftSupport::kills30Plus>("kills_30_plus"),
    pga::integer<&SoftSupport::deaths30Plus>("deaths_30_plus"),
    pga::integer<&SoftSupport::assists30Plus>("assists_30_plus"),
    pga::integer<&SoftSupport::lastHits30Plus>("last_hits_30_plus"),
    pga::integer<&SoftSupport::obsPlaced30Plus>("obs_placed_30_plus"),
    pga::integer<&SoftSupport::senPlaced30Plus>("sen_placed_30_plus"),
    pga::integer<&SoftSupport::dewarded30Plus>("dewarded_30_plus"),
    pga::real<&SoftSupport::killParticipation30Plus>("kill_participation", MatchPhase::Minutes30Plus),
    pga::real<&SoftSupport::teamfightParticipation30Plus>("teamfight_participation", MatchPhase::Minutes30Plus),
    pga::object<&SoftSupport::wisdomRunesSecured30Plus>("wisdom_runes_secured", MatchPhase::Minutes30Plus),
    pga::object<&SoftSupport::saveItemsOnAllies30Plus>("save_items_on_allies", MatchPhase::Minutes30Plus),
    pga::object<&SoftSupport::buybackReadiness>("buyback_readiness"),
};

// The readers and writers below share these keys, so a changed spelling stays the same in both
// directions.
const QString kWisdomCountKey = QStringLiteral("count");
const QString kWisdomTimesKey = QStringLiteral("times");
const QString kSaveInternalNameKey = QStringLiteral("internal_name");
const QString kSaveItemKey = QStringLiteral("item");
// Used both for a purchase and for a usage detail, so changing it alters the format of both
// objects.
const QString kSavePurchaseTimeKey = QStringLiteral("purchase_time");
const QString kAlliesHealedKey = QStringLiteral("allies_healed");
const QString kTotalHealingKey = QStringLiteral("total_healing_on_allies");
const QString kUsedOnAlliesKey = QStringLiteral("used_on_allies");
const QString kItemsPurchasedKey = QStringLiteral("items_purchased");
const QString kItemsUsedCountKey = QStringLiteral("items_used_on_allies_count");
const QString kUsageDetailsKey = QStringLiteral("usage_details");

// A list element as text: a text as it is, anything else as its compact JSON ("12", "true",
// "null"), so no element is lost or turned into an empty name.
QString saveItemElementText(const QJsonValue &value)
{
    // Null is settled before the helper is called, so its text does not depend on how anyValueText
    // treats null.
    return value.isNull() ? QStringLiteral("null") : strict::anyValueText(value);
}

} // namespace

WisdomRunesSecured WisdomRunesSecured::fromJson(const QJsonObject &json)
{
    // The values are matched to the members by position, count and then times, so this line has to
    // follow the declaration order of the struct. Braces also evaluate from left to right: when
    // both keys have a wrong type, the error is the one for "count".
    return {pga::_toInt(json, kWisdomCountKey).value_or(0), pga::readArray(json, kWisdomTimesKey)};
}

OrderedJsonObject WisdomRunesSecured::toJson() const
{
    OrderedJsonObject json;
    json.insert(kWisdomCountKey, count);
    // No key order was recorded when `times` was read, so an empty order index is passed.
    json.insert(kWisdomTimesKey, toOrderedJson(times, JsonOrderIndex()));
    return json;
}

SaveItemPurchased SaveItemPurchased::fromJson(const QJsonObject &json)
{
    // Both names are texts, so swapping them, or reordering the members in the struct, would still
    // compile and silently exchange the internal name with the item name.
    return {pga::readText(json, kSaveInternalNameKey), pga::readText(json, kSaveItemKey),
            pga::_toInt(json, kSavePurchaseTimeKey).value_or(0)};
}

OrderedJsonObject SaveItemPurchased::toJson() const
{
    OrderedJsonObject json;
    json.insert(kSaveInternalNameKey, internalName);
    json.insert(kSaveItemKey, item);
    json.insert(kSavePurchaseTimeKey, purchaseTime);
    return json;
}

SaveItemUsageDetail SaveItemUsageDetail::fromJson(const QJsonObject &json)
{
    SaveItemUsageDetail detail;
    // Elements keep their order and duplicates. A list of "lion", 12 and null gives the texts
    // "lion", "12" and "null", so the list has as many entries as were received.
    for (const QJsonValue &ally : pga::readArray(json, kAlliesHealedKey))
        detail.alliesHealed.append(saveItemElementText(ally));
    // After this a missing time and a time of 0 look the same, and both are written back as 0.
    detail.purchaseTime = pga::_toInt(json, kSavePurchaseTimeKey).value_or(0);
    detail.totalHealingOnAllies = pga::_toInt(json, kTotalHealingKey).value_or(0);
    detail.usedOnAllies = pga::readBool(json, kUsedOnAlliesKey);
    return detail;
}

OrderedJsonObject SaveItemUsageDetail::toJson() const
{
    OrderedJsonObject json;
    json.insert(kAlliesHealedKey, QJsonArray::fromStringList(alliesHealed));
    json.insert(kSavePurchaseTimeKey, purchaseTime);
    json.insert(kTotalHealingKey, totalHealingOnAllies);
    json.insert(kUsedOnAlliesKey, usedOnAllies);
    return json;
}

SaveItemsOnAllies SaveItemsOnAllies::fromJson(const QJsonObject &json)
{
    SaveItemsOnAllies items;
    for (const QJsonValue &element : pga::readArray(json, kItemsPurchasedKey)) {
        // The list may mix objects with bare values. A plain "cape" becomes a purchase with "cape"
        // as both names and time 0, and toJson later writes it as a full object, so the bare form
        // is not restored.
        if (element.isObject()) {
            items.itemsPurchased.append(SaveItemPurchased::fromJson(element.toObject()));
        } else {
            const QString name = saveItemElementText(element);
            items.itemsPurchased.append({name, name, 0});
        }
    }
    // Taken as received and not derived from the purchases or the usage details, so it can differ
    // from the size of either.
    items.itemsUsedOnAlliesCount = pga::_toInt(json, kItemsUsedCountKey).value_or(0);
    const QJsonObject details = pga::readObject(json, kUsageDetailsKey);
    for (auto it = details.begin(); it != details.end(); ++it) {
        // Unlike the keys of the phase, a null detail is no detail at all.
        const std::optional<QJsonObject> detail = strict::optionalObject(details, it.key());
        // The message names the entry's own key, not "usage_details", which tells which item was
        // malformed. One such entry makes the whole reading fail.
        if (!detail)
            throw JsonTypeError(strict::typeErrorMessage(it.key(), QStringLiteral("an object")));
        items.usageDetails.insert(it.key(), SaveItemUsageDetail::fromJson(*detail));
    }
    return items;
}

OrderedJsonObject SaveItemsOnAllies::toJson() const
{
    OrderedJsonArray purchased;
    for (const SaveItemPurchased &item : itemsPurchased)
        purchased.append(item.toJson());
    OrderedJsonObject details;
    // A QMap iterates in ascending key order, so the details come out sorted by item and not in
    // the order received.
    for (auto it = usageDetails.begin(); it != usageDetails.end(); ++it)
        details.insert(it.key(), it.value().toJson());
    OrderedJsonObject json;
    json.insert(kItemsPurchasedKey, purchased);
    json.insert(kItemsUsedCountKey, itemsUsedOnAlliesCount);
    json.insert(kUsageDetailsKey, details);
    return json;
}

SoftSupportPhaseStats SoftSupportPhaseStats::fromJson(const QJsonObject &json, MatchPhase phase)
{
    // The phase is not stored in the result. The caller has to remember it and pass the same one
    // to toJson.
    return pga::readStatFields<SoftSupportPhaseStats>(kSoftSupportFields, json, phase);
}

OrderedJsonObject SoftSupportPhaseStats::toJson(MatchPhase phase) const
{
    // Walks the same table as the reader. Statistics read for minutes 10 to 30 but written with
    // the 30-plus phase would lose killParticipation1030 and the other fields bound to the earlier
    // phase.
    return pga::writeStatFields(*this, kSoftSupportFields, phase);
}

} // namespace kestrevan
