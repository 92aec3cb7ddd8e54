#pragma once

#include "data/datasources/remote/hero_benchmark_remote_datasource.h"
#include "data/models/role_insights/benchmark_brackets.h"
#include "data/models/role_insights/benchmark_summary.h"
#include "data/models/role_insights/role_insights_data.h"

#include <QFuture>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class DisplayText;
class PerfChip;
class PerfEyebrow;
class RiHeroCard;
class SwapContent;
class SweepRelay;

// The player's heroes per role, most games first; roles without a summary have no entry.
using RiHeroesByRole = QMap<RiRole, QList<RiHeroTally>>;
// Fetches one benchmark file; `done` runs on `context`'s thread, never once it is gone.
using RiBenchmarkFetch = std::function<void(int heroId, const QString &bracket, RiRole role, QObject *context,
                                            HeroBenchmarkRemoteDatasource::Done done)>;

struct RiExplorerInputs {
    QSet<QString> goalStats;
    RiHeroesByRole heroesByRole;
    RiRole initialRole = RiRole::carry;
    QString rankName;
};

// What the explorer shows now.
struct RiExplorerState {
    RiRole role = RiRole::carry;
    std::optional<int> heroId;
    bool loading = false;
    std::optional<RiBenchmarkByDuration> byDuration;
    std::optional<QString> errorText;
};

// Opens the benchmark explorer over the window of `context`; the future completes when it closes.
QFuture<void> showBenchmarkExplorer(QWidget *context, const QSet<QString> &goalStats,
                                    const RiHeroesByRole &heroesByRole, RiRole initialRole,
                                    const QString &rankName, RiBenchmarkFetch fetch);
// The production fetch: the public benchmark bucket through `source`.
RiBenchmarkFetch riBenchmarkFetchFrom(HeroBenchmarkRemoteDatasource source);

// The benchmark explorer: which numbers one of the player's heroes is judged against in a role
// at the player's bracket. The player picks a role and one of their most-played heroes; each
// (hero, role) file is fetched once while the modal is open, and an answer for a selection that
// is no longer current is dropped.
class RiExplorerModal : public QWidget {
    Q_OBJECT

public:
    enum class ResultsKind { unranked, noHero, loading, error, data, none };

    static inline const QString kHeadline = QStringLiteral("Find the benchmark for your hero");
    static inline const QString kBackdropLabel = QStringLiteral("Dismiss the benchmark explorer");
    static constexpr double kNoteMaxWidth = 560;
    static constexpr int kQuickPickCards = 5;
    static constexpr double kChipHeight = 32;

    RiExplorerModal(RiExplorerInputs inputs, RiBenchmarkFetch fetch, QWidget *parent = nullptr);
    ~RiExplorerModal() override;

    // The first hero of the role's list; none without one.
    static std::optional<int> mostPlayed(const RiHeroesByRole &heroesByRole, RiRole role);
    // First character upper-cased, the rest lower-cased.
    static QString titleCase(const QString &text);
    // The role chips' labels: "CARRY", "MID", "OFFLANE", "SOFT SUP", "HARD SUP".
    static QString shortRole(RiRole role);
    static QString resultsKindName(ResultsKind kind);

    std::optional<QString> bracket() const;
    std::optional<RiBracketReason> reason() const;
    QString eyebrowText() const;
    std::optional<QString> bracketNote() const;

    // A tap on a role chip, or on a hero card.
    void setRole(RiRole role);
    void setHero(int heroId);

    const RiExplorerState &state() const { return m_state; }
    bool isCached(int heroId, RiRole role) const;
    int cacheSize() const { return int(m_benchmarkCache.size()); }
    ResultsKind resultsKind() const;
    // The key of the content the results area shows: kind, hero and role.
    QString resultsKey() const;
    QWidget *resultsContent() const;
    bool showsPickers() const;
    QString quickPickHint() const;
    QString quickPickEyebrow() const;
    QList<RiHeroCard *> heroCards() const;
    QString selectedHeroText() const;
    QList<PerfChip *> roleChips() const { return m_roleChips; }
    SweepRelay *roleRelay() const { return m_roleRelay; }

    // As wide as the window's share within its limits, as tall as the content up to the window's share.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height comes from the size hint, which caps it; the results scroll.
    bool hasHeightForWidth() const override { return false; }

private:
    void load();
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildRoleSelector();
    void rebuildQuickPick();
    void rebuildRoleSelector();
    void rebuildResults();
    QWidget *resultsFor(ResultsKind kind);
    QSize windowSize() const;

    RiExplorerInputs m_inputs;
    RiBenchmarkFetch m_fetch;
    RiExplorerState m_state;
    QHash<QPair<int, int>, RiBenchmarkByDuration> m_benchmarkCache;
    std::optional<QPair<int, int>> m_pending;
    SweepRelay *m_roleRelay;

    QWidget *m_frame = nullptr;
    QWidget *m_pickers = nullptr;
    PerfEyebrow *m_quickPickEyebrow = nullptr;
    DisplayText *m_quickPickHint = nullptr;
    SwapContent *m_quickPickBody = nullptr;
    std::optional<RiRole> m_quickPickRole;
    DisplayText *m_heroName = nullptr;
    QList<PerfChip *> m_roleChips;
    SwapContent *m_results = nullptr;
};

} // namespace kestrevan
