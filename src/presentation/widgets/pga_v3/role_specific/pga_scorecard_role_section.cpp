/*
 * Turns role metrics of no fixed shape into card specs and hands them to a grid inside the section
 * shell. cardsFor sorts the top-level members into scalars and nested objects; roleNestedCard does
 * the same one level down, and roleRow formats the scalar and benchmarked values of both. Metadata
 * runs alongside the metrics by key and adds labels and tooltips, with fallbacks wherever it is
 * absent. A JsonOrderIndex travels with each entry so that every level can be walked in written
 * order.
 */
#include "presentation/widgets/pga_v3/role_specific/pga_scorecard_role_section.h"

#include "core/scorecard/sc_verdict_engine.h"
#include "core/utils/json_order_index.h"
#include "core/utils/pga_v3_format.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/role_specific/sc_role_grid.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_text.h"

#include <QJsonDocument>

namespace kestrevan {

namespace {

// A value that is a number, else none.
std::optional<double> roleNumber(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

bool roleIsBenchmarked(const QJsonValue &value)
{
    // One of the two keys is enough, so an object with just a "benchmark" is still a row and not a
    // card of its own.
    return value.isObject() && (value.toObject().contains(QStringLiteral("raw")) ||
                                value.toObject().contains(QStringLiteral("benchmark")));
}

// A member of an object with the index of its own value.
struct RoleEntry {
    QString key;
    QJsonValue value;
    // Passed on when the value is an object, to order that object's own members.
    JsonOrderIndex order;
};

QList<RoleEntry> roleEntries(const QJsonObject &object, const JsonOrderIndex &order)
{
    QList<RoleEntry> entries;
    // QJsonObject itself iterates by sorted key, so the order has to come from the index.
    for (const QString &key : order.orderedKeys(object))
        entries.append({key, object.value(key), order.member(key)});
    return entries;
}

QString roleLabelFor(const MetaDetail *detail, const QString &key)
{
    // Covers both a key without metadata and metadata with an empty name.
    return detail && !detail->displayName.isEmpty() ? detail->displayName : _humanise(key);
}

// One row of a role card: the value is the entry's own, or the "raw" of a benchmarked entry.
ScKvInput roleRow(const QString &key, const QJsonValue &value, const QString &label,
                  std::optional<QString> tooltip, const QString &scoreKey)
{
    ScKvInput row;
    row.label = label;
    row.tooltip = std::move(tooltip);
    row.scoreKey = scoreKey;
    if (roleIsBenchmarked(value)) {
        const QJsonObject object = value.toObject();
        const QJsonValue raw = object.value(QStringLiteral("raw"));
        const QJsonValue bench = object.value(QStringLiteral("benchmark"));
        row.value = _fmtValue(key, raw);
        // A missing or null benchmark leaves outOf unset, so the row has just its value.
        if (!bench.isUndefined() && !bench.isNull())
            row.outOf = _fmtValue(key, bench);
        // The verdict is looked up by the bare key, even where row.scoreKey is a dotted path. A
        // raw value or benchmark that is not a number is passed as none.
        row.verdict = ScVerdictEngine::forScoreKey(key, roleNumber(raw), {.bench = roleNumber(bench)});
    } else {
        row.value = _fmtValue(key, value);
        row.verdict = ScVerdictEngine::forScoreKey(key, roleNumber(value));
    }
    return row;
}

ScRoleCardSpec roleNestedCard(const RoleEntry &nested, const MetaDetailMap *details)
{
    const MetaDetail *d = details ? details->value(nested.key) : nullptr;
    // Points into the metadata's own children instead of copying them. Both d and sub can be null,
    // hence the test before each lookup.
    const MetaDetailMap *sub = d && d->children ? &*d->children : nullptr;
    ScRoleCardSpec card;
    card.title = roleLabelFor(d, nested.key);
    if (d)
        card.tooltip = d->toolTip;

    QList<RoleEntry> plain, benchmarked, groups;
    for (const RoleEntry &entry : roleEntries(nested.value.toObject(), nested.order)) {
        if (entry.value.isNull() || entry.value.isUndefined() || entry.value.isArray())
            continue;
        // Has to come before the isObject test: a benchmarked value is an object too and would
        // otherwise end up as a group.
        if (roleIsBenchmarked(entry.value))
            benchmarked.append(entry);
        else if (entry.value.isObject())
            groups.append(entry);
        else
            plain.append(entry);
    }
    ScRoleBlock first;
    // Plain values come before benchmarked ones, each kind keeping its written order. The score
    // key is prefixed with the card's key, so "cs" under "lane" becomes "lane.cs".
    for (const RoleEntry &entry : plain + benchmarked) {
        const MetaDetail *e = sub ? sub->value(entry.key) : nullptr;
        first.rows.append(roleRow(entry.key, entry.value, roleLabelFor(e, entry.key),
                                  e ? std::optional<QString>(e->toolTip) : std::nullopt,
                                  nested.key + u'.' + entry.key));
    }
    card.blocks.append(first);
    for (const RoleEntry &group : groups) {
        const MetaDetail *g = sub ? sub->value(group.key) : nullptr;
        ScRoleBlock block;
        block.title = roleLabelFor(g, group.key);
        // Deeper objects are not shown.
        for (const RoleEntry &entry : roleEntries(group.value.toObject(), group.order)) {
            // A benchmarked value is an object as well, so inside a group it is left out along
            // with the deeper ones.
            if (entry.value.isNull() || entry.value.isUndefined() || entry.value.isObject() || entry.value.isArray())
                continue;
            ScKvInput row;
            row.label = _humanise(entry.key);
            row.value = _fmtValue(entry.key, entry.value);
            row.scoreKey = entry.key;
            block.rows.append(row);
        }
        card.blocks.append(block);
    }
    // Drops the untitled block when the object held groups alone, and groups whose members were
    // all skipped. A card can end up with no blocks, which cardsFor then leaves out.
    card.blocks.removeIf([](const ScRoleBlock &block) { return block.rows.isEmpty(); });
    return card;
}

} // namespace

// The helpers called here are static, so they can run before the base class is constructed. When
// cardsFor gives none, the grid is built from an empty list.
PgaScorecardRoleSpecificSection::PgaScorecardRoleSpecificSection(const PGADetailsModel &model, QWidget *parent)
    : PgaScorecardSectionShell(
          kTitlePrefix + roleLabel(PgaV3Format::normalizeRole(model.heroSpecificInfo.position)),
          descriptionFor(model.roleWiseMetrics),
          new ScRoleGrid(cardsFor(model.roleWiseMetrics).value_or(QList<ScRoleCardSpec>())), parent)
{
}

// The cast is unchecked and relies on the constructor having given the shell a ScRoleGrid as its
// child.
ScRoleGrid *PgaScorecardRoleSpecificSection::grid() const { return static_cast<ScRoleGrid *>(child()); }

QString PgaScorecardRoleSpecificSection::roleLabel(QStringView roleKey)
{
    if (roleKey == u"mid")
        return QStringLiteral("Mid · Pos 2");
    if (roleKey == u"offlane")
        return QStringLiteral("Offlane · Pos 3");
    if (roleKey == u"soft_support")
        return QStringLiteral("Soft Support · Pos 4");
    if (roleKey == u"hard_support")
        return QStringLiteral("Hard Support · Pos 5");
    // Also the answer for an empty or unknown key, not just for a carry.
    return QStringLiteral("Carry · Pos 1");
}

QString PgaScorecardRoleSpecificSection::descriptionFor(const RoleWiseMetricsModel &section)
{
    // A description that is present but empty is returned as it is; the fallback is for an absent
    // one.
    if (section.metadata && section.metadata->description)
        return *section.metadata->description;
    return kFallbackDescription;
}

// Needs section.metrics to be set. For example, {"gpm": 500, "kda": {"raw": 7, "benchmark": 10},
// "lane": {"cs": 40}} gives two cards: "Core Scores" with a row for gpm and a row of 7 out of 10
// for kda, then a card for lane with the single row cs.
std::optional<QList<ScRoleCardSpec>> PgaScorecardRoleSpecificSection::cardsFor(const RoleWiseMetricsModel &section)
{
    // The written form keeps the metrics' own key order; a decoded object would sort it.
    const QByteArray json = section.metrics->toJson().toJson();
    const QJsonObject metrics = QJsonDocument::fromJson(json).object();
    // Read from the same bytes as the object above, so the keys of the two agree.
    const JsonOrderIndex order = JsonOrderIndex::fromJson(json);
    const MetaDetailMap *details = section.metadata ? &section.metadata->details : nullptr;

    QList<RoleEntry> scalars, nested;
    for (const RoleEntry &entry : roleEntries(metrics, order)) {
        if (entry.value.isNull() || entry.value.isUndefined() || entry.value.isArray())
            continue;
        if (entry.value.isObject() && !roleIsBenchmarked(entry.value))
            nested.append(entry);
        else
            scalars.append(entry);
    }
    // None means that no member was usable. A nested object holding just nulls passes this test
    // and ends as an empty list instead.
    if (scalars.isEmpty() && nested.isEmpty())
        return std::nullopt;

    QList<ScRoleCardSpec> cards;
    if (!scalars.isEmpty()) {
        ScRoleBlock block;
        for (const RoleEntry &entry : scalars) {
            const MetaDetail *d = details ? details->value(entry.key) : nullptr;
            const std::optional<QString> tip =
                d && !d->toolTip.isEmpty() ? std::optional<QString>(d->toolTip) : std::nullopt;
            block.rows.append(roleRow(entry.key, entry.value, roleLabelFor(d, entry.key), tip, entry.key));
        }
        // Goes in ahead of the nested cards wherever its values stood in the metrics, so a scalar
        // written last still shows in the first card.
        cards.append({kCoreScoresTitle, std::nullopt, {block}});
    }
    for (const RoleEntry &entry : nested) {
        ScRoleCardSpec card = roleNestedCard(entry, details);
        if (card.statCount() > 0)
            cards.append(card);
    }
    return cards;
}

} // namespace kestrevan
