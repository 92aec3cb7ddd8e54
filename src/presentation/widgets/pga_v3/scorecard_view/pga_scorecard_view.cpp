/*
 * Assembles the Scorecard tab: the constructor builds the sections from the record in display
 * order, names them and hands them to one RevealGroup, which lays them out in a column. After that
 * the view only measures and places that group.
 */
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_view.h"

#include "core/theme/ui_scale.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"
#include "presentation/widgets/pga_v3/role_specific/pga_scorecard_role_section.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_sections.h"

namespace kestrevan {

QStringList PgaScorecardView::overviewKeysFor(QStringView roleKey)
{
    QStringList keys{QStringLiteral("denies"), QStringLiteral("kills"), QStringLiteral("deaths"),
                     QStringLiteral("assists")};
    if (roleKey == u"soft_support" || roleKey == u"hard_support")
        keys << QStringLiteral("observer_wards_placed") << QStringLiteral("sentry_wards_placed");
    return keys;
}

QString PgaScorecardView::revealId(qint64 matchId) { return QStringLiteral("pga.scorecard.") + QString::number(matchId); }

// Maps each section name to itself, so the sections carry their own names when the screen has no
// keys to give.
PgaScorecardSectionKeys PgaScorecardView::defaultSectionKeys()
{
    PgaScorecardSectionKeys keys;
    for (const QString &key : {kOverviewKey, kGeneralStatsKey, kRoleSpecificKey, kPhaseWiseKey})
        keys.insert(key, key);
    return keys;
}

PgaScorecardView::PgaScorecardView(const PGADetailsModel &model, const PgaScorecardSectionKeys &sectionKeys,
                                   QWidget *parent)
    : Arranged<QWidget>(parent)
{
    setObjectName(kValueKey);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on the width because texts wrap and grids change their column count, so a
    // layout has to ask for it per width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const auto keyed = [&](QWidget *section, const QString &name) {
        // A missing key leaves the section without one.
        section->setObjectName(sectionKeys.value(name));
        m_sectionWidgets.append(section);
    };
    keyed(new PgaScorecardOverviewSection(model), kOverviewKey);
    keyed(new PgaScorecardGeneralStatsSection(model), kGeneralStatsKey);
    // Checked before building, so a role without cards leaves no empty section and no extra gap.
    if (PgaScorecardRoleSpecificSection::cardsFor(model.roleWiseMetrics))
        keyed(new PgaScorecardRoleSpecificSection(model), kRoleSpecificKey);
    keyed(new PgaScorecardPhaseWiseSection(model), kPhaseWiseKey);

    RevealGroupOptions options;
    options.stagger = kStagger;
    options.maxStaggered = kMaxStaggered;
    options.startDelay = std::chrono::milliseconds(0);
    options.distance = kRise;
    options.duration = kDuration;
    // The match id is part of the key, so another match gets its own reveal.
    options.onceKey = revealId(model.generalMatchInfo.matchId);
    options.layout = [](QWidget *, const QList<Reveal *> &wrapped) -> QWidget * {
        auto *column = new PhaseColumn;
        // The gap belongs above a section, hence none for the first; with four sections there are
        // three gaps of 40.
        for (int i = 0; i < wrapped.size(); ++i)
            column->add(wrapped[i], i == 0 ? 0.0 : kSectionGap);
        return column;
    };
    // Created last, since the list of sections must be complete when it is passed.
    m_sections = new RevealGroup(m_sectionWidgets, options, this);
}

int PgaScorecardView::preferredWidth() const { return m_sections->sizeHint().width(); }

// Measuring and placing share one height calculation, so the height reported always matches the
// geometry set; with apply false nothing moves.
int PgaScorecardView::arrange(int width, bool apply) const
{
    const int height = preferredHeight(m_sections, width);
    if (apply)
        m_sections->setGeometry(0, 0, width, height);
    return height;
}

} // namespace kestrevan
