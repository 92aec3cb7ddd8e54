#pragma once

#include "presentation/widgets/pga_v3/scorecard/sc_kv.h"
#include "presentation/widgets/pga_v3/scorecard/sc_stat_card.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_frame.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

namespace kestrevan {

struct PGADetailsModel;

// The Scorecard's Overview: the player's basic stats against the benchmark of their rank, one
// stat card each, skipping a stat that is 0 against 0.
class PgaScorecardOverviewSection final : public PgaScorecardSectionShell {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Overview");
    static constexpr int kMaxColumns = 4;
    static constexpr double kMinColumnWidth = 220;

    explicit PgaScorecardOverviewSection(const PGADetailsModel &model, QWidget *parent = nullptr);

    // The stat cards shown, in order.
    static QList<ScStatCardInput> cardsFor(const PGADetailsModel &model);
    static QString descriptionFor(const PGADetailsModel &model);

    PgaScorecardResponsiveGrid *grid() const;
};

// The Scorecard's General stats: economic, combat and objective scores with their verdicts, and
// the level timing under the economic rows.
class PgaScorecardGeneralStatsSection final : public PgaScorecardSectionShell {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("General stats");
    static inline const QString kFallbackDescription = QStringLiteral("Universal metrics across all roles");
    static inline const QString kLevelTiming = QStringLiteral("Level Timing");
    static constexpr int kMaxColumns = 3;
    static constexpr double kMinColumnWidth = 280;

    explicit PgaScorecardGeneralStatsSection(const PGADetailsModel &model, QWidget *parent = nullptr);

    // The tool tip found by stepping through `path` from the metrics' metadata; none when a step
    // is impossible or the end holds no text tip.
    static std::optional<QString> tipAt(const QJsonObject &metadata, const QStringList &path);
    // The rows of each card, in order: economic, combat, strategic.
    static QList<QList<ScKvInput>> rowsFor(const PGADetailsModel &model);
    // The level chips ordered by their key read as a decimal integer (anything else as 0).
    static QList<QPair<QString, QString>> levelEntries(const PGADetailsModel &model);
    static QString descriptionFor(const PGADetailsModel &model);

    PgaScorecardResponsiveGrid *grid() const;
};

// The Scorecard's Phase-wise stats: the phase view of the player's role.
class PgaScorecardPhaseWiseSection final : public PgaScorecardSectionShell {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Phase-wise stats");

    explicit PgaScorecardPhaseWiseSection(const PGADetailsModel &model, QWidget *parent = nullptr);

    static QString descriptionFor(QStringView roleKey);
    // The role phase view of `roleKey` (the carry's for any other key), built from the record.
    static QWidget *phaseViewFor(QStringView roleKey, const PGADetailsModel &model);
};

// Text "key" of `object` when it is a text; none otherwise.
std::optional<QString> scMetaText(const QJsonObject &object, const QString &key);

} // namespace kestrevan
