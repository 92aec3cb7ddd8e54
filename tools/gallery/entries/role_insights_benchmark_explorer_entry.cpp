// The role insights' benchmark explorer open over a page: loading, with a hero's benchmarks, with
// no published file, and for a rank no bracket covers.

#include "../gallery_registry.h"
#include "page_surface.h"

#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_explorer.h"

#include <QJsonObject>
#include <QShowEvent>

namespace kestrevan::gallery {
namespace {

// Two of the kinds decide what the fetch answers; the other two get no answer, and unranked
// differs from loading by its rank.
enum class ExplorerPageKind { loading, data, noBenchmark, unranked };

RiBenchmarkByDuration explorerGalleryFile()
{
    RiBenchmarkByDuration file;
    // The rows are filled by position and all ten figures are doubles, so swapping two columns
    // would still compile. Assists come before deaths here.
    const struct {
        const char *key;
        double games, netWorth, lastHits, kills, assists, deaths, kp, damage, tower, xpm;
    } rows[] = {
        {"20_25", 180, 9800, 150, 5.2, 6.1, 4.0, 58.1, 14200, 2100, 610},
        {"25_30", 420, 13400, 205, 6.8, 7.9, 4.8, 61.6, 19800, 3400, 655},
        {"30_35", 610, 16950, 262, 7.5, 9.0, 5.3, 63.2, 24600, 4800, 690},
        {"35_40", 480, 20300, 318, 8.4, 10.7, 6.1, 64.0, 30100, 6200, 705},
        {"40_45", 260, 23500, 371, 9.1, 12.2, 6.9, 62.4, 35600, 7300, 712},
        {"45_50", 120, 27100, 420, 10.3, 13.8, 7.6, 61.0, 41800, 8600, 720},
    };
    for (const auto &row : rows) {
        // Each row becomes a pair of its duration key and a JSON object: "20_25" gets total_games
        // 180, net_worth 9800 and so on, in the order of the rows, from short to long.
        file.append({QString::fromLatin1(row.key),
                     QJsonObject{{"total_games", row.games}, {"net_worth", row.netWorth}, {"last_hits", row.lastHits},
                                 {"kills", row.kills}, {"assists", row.assists}, {"deaths", row.deaths},
                                 {"kill_participation", row.kp}, {"hero_damage", row.damage},
                                 {"tower_damage", row.tower}, {"xp_per_min", row.xpm}}});
    }
    return file;
}

class ExplorerPage final : public PageSurface {
public:
    explicit ExplorerPage(ExplorerPageKind kind) : m_kind(kind) { settleEntrances({}); }

protected:
    void showEvent(QShowEvent *event) override
    {
        PageSurface::showEvent(event);
        // A page gets a show event each time it is shown again, and without this a second explorer
        // would open over the first.
        if (m_opened)
            return;
        // Set before the explorer opens, so that a show event arriving during the call below finds
        // it already set.
        m_opened = true;
        // Carry has six heroes and mid two; the other roles have no entry. The last figure fits a
        // whole number of games: 14 of 24 is 58.3 and 10 of 19 is 52.6.
        RiHeroesByRole heroes{
            {RiRole::carry, {{1, 24, 58.3}, {8, 19, 52.6}, {44, 15, 60.0}, {18, 11, 45.5}, {94, 9, 55.6}, {41, 4, 25.0}}},
            {RiRole::mid, {{74, 12, 50.0}, {11, 8, 62.5}}},
        };
        // Copied into a local so that the fetch function holds the value and not a pointer to the
        // page.
        const ExplorerPageKind kind = m_kind;
        // The answer is given before the function returns, so the caller must cope with done
        // running inside its own call. The unranked kind, like loading, takes neither branch.
        RiBenchmarkFetch fetch = [kind](int, const QString &, RiRole, QObject *, HeroBenchmarkRemoteDatasource::Done done) {
            if (kind == ExplorerPageKind::data)
                done({HeroBenchmarkOutcome::Kind::loaded, explorerGalleryFile()});
            else if (kind == ExplorerPageKind::noBenchmark)
                done({HeroBenchmarkOutcome::Kind::noBenchmark, {}});
            // Loading: the answer never comes.
        };
        // Loading and data share the same rank, so those two pages differ in the answer alone.
        const QString rank = kind == ExplorerPageKind::unranked ? QStringLiteral("Master")
                             : kind == ExplorerPageKind::noBenchmark ? QStringLiteral("Immortal")
                                                                     : QStringLiteral("Legend 3");
        showBenchmarkExplorer(this, {QStringLiteral("kills"), QStringLiteral("last_hits")}, heroes, RiRole::carry, rank,
                              fetch);
    }

private:
    ExplorerPageKind m_kind;
    bool m_opened = false;
};

// The four entries differ in name, text and kind, so the rest is put together here. The kind is
// copied into the function, which runs long after this call has returned.
Entry explorerEntry(const char *name, const char *description, ExplorerPageKind kind)
{
    return {QString::fromLatin1(name), QString::fromLatin1(description), kWindowSizes,
            [kind] { return std::make_unique<ExplorerPage>(kind); }};
}

const Registration kExplorerLoading(explorerEntry("ri_benchmark_explorer_loading",
                                                  "Benchmark explorer while the carry's most-played hero loads",
                                                  ExplorerPageKind::loading));
const Registration kExplorerData(explorerEntry("ri_benchmark_explorer_data",
                                               "Benchmark explorer with a Legend carry's benchmarks, two goal stats",
                                               ExplorerPageKind::data));
const Registration kExplorerNoBenchmark(explorerEntry(
    "ri_benchmark_explorer_no_benchmark", "Benchmark explorer for an Immortal rank (folded) with no published file",
    ExplorerPageKind::noBenchmark));
const Registration kExplorerUnranked(explorerEntry("ri_benchmark_explorer_unranked",
                                                   "Benchmark explorer for a rank no bracket covers",
                                                   ExplorerPageKind::unranked));

} // namespace
} // namespace kestrevan::gallery
