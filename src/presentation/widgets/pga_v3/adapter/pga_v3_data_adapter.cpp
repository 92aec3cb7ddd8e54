/*
 * Converts a details model into flat row lists for display. One call joins three independent
 * conversions: benchmark stats picked by a fixed key list, key items sorted by time, and AI takes
 * for each match phase. Stats and phases that the model lacks are left out, not filled with
 * placeholders, so readers of the result must not assume fixed row positions.
 */
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"

#include "data/models/pga_detailed/match_phase.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "data/models/pga_detailed/session_screen.h"

#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace kestrevan {

namespace {

// Ties a phase to its two display texts, held as UTF-16 literals so that the table can be
// constexpr.
struct PgaAdapterPhaseLabel {
    MatchPhase phase;
    const char16_t *range;
    const char16_t *label;
};

// phaseAi() walks this table, so its order is the order of the takes.
constexpr PgaAdapterPhaseLabel kPgaAdapterPhaseLabels[] = {
    {MatchPhase::Minutes0To10, u"0 \u2014 10 min", u"Laning"},
    {MatchPhase::Minutes10To30, u"10 \u2014 30 min", u"Mid game"},
    {MatchPhase::Minutes30Plus, u"30+ min", u"Late game"},
};

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would typically
// turn negative.
int pgaAdapterClampInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The metadata names a row only through a text "display_name" inside an object; anything else
// leaves the key, so a malformed entry never shows an empty or numeric name.
QString pgaAdapterDisplayName(const SessionScreen &session, const QString &key)
{
    if (!session.metadata)
        return key;
    // An absent key yields an undefined value, which is not an object, so it takes the same way
    // out as a malformed entry.
    const QJsonValue entry = session.metadata->value(key);
    if (!entry.isObject())
        return key;
    const QJsonValue name = entry.toObject().value(QStringLiteral("display_name"));
    return name.isString() ? name.toString() : key;
}

} // namespace

// The order here is the order of the session rows. The list is built on the first call and shared
// afterwards, so the returned reference stays valid.
const QStringList &PgaV3DataAdapter::sessionKeys()
{
    static const QStringList keys{
        QStringLiteral("net_worth"),           QStringLiteral("xpm"),
        QStringLiteral("last_hits"),           QStringLiteral("denies"),
        QStringLiteral("kills"),               QStringLiteral("deaths"),
        QStringLiteral("assists"),             QStringLiteral("death_participation"),
        QStringLiteral("kill_participation"),  QStringLiteral("observer_wards_placed"),
        QStringLiteral("sentry_wards_placed"),
    };
    return keys;
}

const BenchmarkStat *PgaV3DataAdapter::statForKey(const SessionScreen &session, QStringView key)
{
    return session.stat(key);
}

// Goes through the fixed keys and not the session's own contents: with two of the eleven stats
// absent the result has nine rows, still in key order.
QList<PgaV3SessionRow> PgaV3DataAdapter::sessionRows(const SessionScreen &session)
{
    QList<PgaV3SessionRow> rows;
    rows.reserve(sessionKeys().size());
    for (const QString &key : sessionKeys()) {
        const BenchmarkStat *stat = statForKey(session, key);
        if (!stat)
            continue;
        const double raw = stat->raw.toDouble();
        const double benchmark = stat->benchmark.toDouble();
        // The tone needs the key as well as the two numbers, because the key decides whether a
        // higher value counts as better.
        rows.append({key, pgaAdapterDisplayName(session, key), raw, benchmark,
                     PgaV3Format::tone(raw, benchmark, PgaV3Format::higherIsBetter(key))});
    }
    return rows;
}

QList<PgaV3KeyItem> PgaV3DataAdapter::keyItems(const QList<std::pair<QString, KeyItem>> &items)
{
    QList<PgaV3KeyItem> rows;
    rows.reserve(items.size());
    for (const auto &[name, item] : items)
        rows.append({name, pgaAdapterClampInt(item.time), item.id, pgaAdapterClampInt(item.count)});
    // Stable, so items with the same time keep their input order: times 600, 300, 300 come out as
    // both 300s in their original order, then 600. Times were clamped before this, so two beyond
    // the int range also tie.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PgaV3KeyItem &a, const PgaV3KeyItem &b) { return a.time < b.time; });
    return rows;
}

QList<PgaV3PhaseTake> PgaV3DataAdapter::phaseAi(const AiPhaseAnalysisModel &analysis)
{
    QList<PgaV3PhaseTake> takes;
    for (const PgaAdapterPhaseLabel &entry : kPgaAdapterPhaseLabels) {
        // The condition tests the optional itself, so a phase without an analysis adds nothing and
        // the dereference below has a value.
        if (const std::optional<AiPhase> &phase = analysis.phase(entry.phase))
            takes.append({aiPhaseKey(entry.phase), QString::fromUtf16(entry.range), QString::fromUtf16(entry.label),
                          *phase});
    }
    return takes;
}

PgaV3DebriefData PgaV3DataAdapter::forDetails(const PGADetailsModel &details)
{
    return {sessionRows(details.sessionScreen), keyItems(details.keyItemsTiming), phaseAi(details.aiPhaseAnalysis)};
}

} // namespace kestrevan
