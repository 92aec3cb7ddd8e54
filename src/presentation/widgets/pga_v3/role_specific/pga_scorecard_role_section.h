#pragma once

#include "presentation/widgets/pga_v3/role_specific/sc_role_cards.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_frame.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

class ScRoleGrid;
struct PGADetailsModel;
struct RoleWiseMetricsModel;

// The Scorecard's role section: the role's own scores, whatever their shape. It walks the
// metrics' written form in order; plain and benchmarked values become the rows of "Core Scores",
// each nested object a card of its own, packed into the role grid.
class PgaScorecardRoleSpecificSection final : public PgaScorecardSectionShell {
    Q_OBJECT

public:
    static inline const QString kTitlePrefix = QStringLiteral("Role specific · ");
    static inline const QString kFallbackDescription = QStringLiteral("Metrics weighted toward your role");
    static inline const QString kCoreScoresTitle = QStringLiteral("Core Scores");

    explicit PgaScorecardRoleSpecificSection(const PGADetailsModel &model, QWidget *parent = nullptr);

    // The cards of the section, in order; none when the metrics hold nothing but nulls and lists,
    // and the section is then not shown at all.
    static std::optional<QList<ScRoleCardSpec>> cardsFor(const RoleWiseMetricsModel &section);
    // "Carry · Pos 1" … "Hard Support · Pos 5".
    static QString roleLabel(QStringView roleKey);
    static QString descriptionFor(const RoleWiseMetricsModel &section);

    ScRoleGrid *grid() const;
};

} // namespace kestrevan
