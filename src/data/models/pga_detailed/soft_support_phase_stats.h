#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/buyback_readiness.h"
#include "data/models/pga_detailed/match_phase.h"
#include "data/models/pga_detailed/phase_stats.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The wisdom runes the player took in a phase.
struct WisdomRunesSecured {
    qint64 count = 0;
    QJsonArray times; // as received; seconds of match time

    // Throws JsonTypeError when "count" is not a number or "times" not an array.
    static WisdomRunesSecured fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const WisdomRunesSecured &, const WisdomRunesSecured &) = default;
};

// One save item the player bought.
struct SaveItemPurchased {
    QString internalName;
    QString item;
    qint64 purchaseTime = 0; // seconds of match time

    // Throws JsonTypeError when a name is not a text or the time not a number.
    static SaveItemPurchased fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const SaveItemPurchased &, const SaveItemPurchased &) = default;
};

// How one save item was used.
struct SaveItemUsageDetail {
    QStringList alliesHealed; // text forms of the elements
    qint64 purchaseTime = 0;
    qint64 totalHealingOnAllies = 0;
    bool usedOnAllies = false;

    // "used_on_allies" is read tolerantly (true, 1, "yes" in any case). Throws JsonTypeError when
    // "allies_healed" is not an array or a count not a number.
    static SaveItemUsageDetail fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const SaveItemUsageDetail &, const SaveItemUsageDetail &) = default;
};

// The save items of a phase.
struct SaveItemsOnAllies {
    QList<SaveItemPurchased> itemsPurchased;
    qint64 itemsUsedOnAlliesCount = 0;
    QMap<QString, SaveItemUsageDetail> usageDetails; // item to how it was used

    // An "items_purchased" element that is not an object becomes an item named by its text form.
    // Throws JsonTypeError when a list or map has another type, or a usage detail is not an
    // object (null included).
    static SaveItemsOnAllies fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const SaveItemsOnAllies &, const SaveItemsOnAllies &) = default;
};

// A soft support's statistics in one phase. Every key is read in every phase, except
// "wisdom_runes_secured" (it fills the field of the phase read), and "kill_participation",
// "teamfight_participation" and "save_items_on_allies", which fill the 1030 fields in the
// second phase, the 30Plus fields in the third, and nothing in the first.
struct SoftSupportPhaseStats final : PhaseStats {
    std::optional<QString> laneResult;
    std::optional<qint64> killsAt10;
    std::optional<qint64> assistsAt10;
    std::optional<qint64> deathsAt10;
    std::optional<qint64> obsPlaced010;
    std::optional<qint64> senPlaced010;
    std::optional<qint64> dewarded010;
    std::optional<qint64> smokeUsed010;
    std::optional<qint64> campsStacked010;
    std::optional<qint64> heroDamage010;
    std::optional<qint64> lastHits010;
    std::optional<WisdomRunesSecured> wisdomRunesSecured010;
    std::optional<qint64> kills1030;
    std::optional<qint64> assists1030;
    std::optional<qint64> deaths1030;
    std::optional<qint64> obsPlaced1030;
    std::optional<qint64> senPlaced1030;
    std::optional<qint64> dewarded1030;
    std::optional<qint64> smokeUsed1030;
    std::optional<qint64> lastHits1030;
    std::optional<double> killParticipation1030;
    std::optional<double> teamfightParticipation1030;
    std::optional<WisdomRunesSecured> wisdomRunesSecured1030;
    std::optional<SaveItemsOnAllies> saveItemsOnAllies1030;
    std::optional<qint64> kills30Plus;
    std::optional<qint64> deaths30Plus;
    std::optional<qint64> assists30Plus;
    std::optional<qint64> lastHits30Plus;
    std::optional<qint64> obsPlaced30Plus;
    std::optional<qint64> senPlaced30Plus;
    std::optional<qint64> dewarded30Plus;
    std::optional<double> killParticipation30Plus;
    std::optional<double> teamfightParticipation30Plus;
    std::optional<WisdomRunesSecured> wisdomRunesSecured30Plus;
    std::optional<SaveItemsOnAllies> saveItemsOnAllies30Plus;
    std::optional<BuybackReadiness> buybackReadiness;

    // Throws JsonTypeError when a statistic read in `phase` has another JSON type than its own.
    static SoftSupportPhaseStats fromJson(const QJsonObject &json, MatchPhase phase);
    // The set statistics; the phase-bound ones only for their phase.
    OrderedJsonObject toJson(MatchPhase phase) const override;
    bool equals(const PhaseStats &other) const override { return sameStats(*this, other); }

    friend bool operator==(const SoftSupportPhaseStats &, const SoftSupportPhaseStats &) = default;
};

} // namespace kestrevan
