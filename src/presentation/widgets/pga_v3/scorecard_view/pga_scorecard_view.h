#pragma once

#include "presentation/widgets/common/arranged.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <chrono>

namespace kestrevan {

class RevealGroup;
struct PGADetailsModel;

// The screen's keys of the Scorecard's sections ("scorecard_overview", "scorecard_general_stats",
// "scorecard_role_specific", "scorecard_phase_wise"): name → the key the section carries as its
// object name.
using PgaScorecardSectionKeys = QHash<QString, QString>;

// The Scorecard tab of the analysis screen: Overview, General stats, the role's own scores and
// the role's phase-by-phase view, in a column 40 px apart, rising in one after another the first
// time the match is shown in the process. Built from the record alone; it keeps nothing of it.
class PgaScorecardView final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kSectionGap = 40;
    static constexpr std::chrono::milliseconds kStagger{60};
    static constexpr int kMaxStaggered = 4;
    static constexpr double kRise = 12;
    static constexpr std::chrono::milliseconds kDuration{320};
    static inline const QString kValueKey = QStringLiteral("scorecard");
    static inline const QString kOverviewKey = QStringLiteral("scorecard_overview");
    static inline const QString kGeneralStatsKey = QStringLiteral("scorecard_general_stats");
    static inline const QString kRoleSpecificKey = QStringLiteral("scorecard_role_specific");
    static inline const QString kPhaseWiseKey = QStringLiteral("scorecard_phase_wise");

    PgaScorecardView(const PGADetailsModel &model, const PgaScorecardSectionKeys &sectionKeys,
                     QWidget *parent = nullptr);

    // The Overview's stat keys for a role key: the fight stats, and the wards for the supports.
    static QStringList overviewKeysFor(QStringView roleKey);
    static QString revealId(qint64 matchId);
    // Every section key named after its section.
    static PgaScorecardSectionKeys defaultSectionKeys();

    RevealGroup *sections() const { return m_sections; }
    // The sections shown, in order (the role section is left out when it has nothing to show).
    QList<QWidget *> sectionWidgets() const { return m_sectionWidgets; }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    QList<QWidget *> m_sectionWidgets;
    RevealGroup *m_sections;
};

} // namespace kestrevan
