// The Scorecard tab from the corpus' carry and hard-support analyses: the top of the tab, the role
// section with its packed cards (thirds at the standard windows), and a narrower window where the
// role grid packs in halves.
#include "../gallery_registry.h"
#include "pga_corpus.h"
#include "pga_tab_page.h"

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_view.h"

#include <memory>

namespace kestrevan::gallery {
namespace {

constexpr int kScorecardPageMargin = 40;

// The tab as the analysis screen holds it, scrolled to its section `section` (0: the top).
std::unique_ptr<PgaTabScrollPage> scorecardGalleryPage(const char *document, int section)
{
    settleEntrances({});
    const PGADetailsModel record = parsePGADetailsForCompute(pgaCorpusBytes(document));
    Reveal::seen(PgaScorecardView::revealId(record.generalMatchInfo.matchId));
    auto *view = new PgaScorecardView(record, PgaScorecardView::defaultSectionKeys());
    std::function<QWidget *()> target;
    if (section > 0)
        target = [view, section] { return view->sectionWidgets().value(section); };
    const QMargins margins(kScorecardPageMargin, kScorecardPageMargin, kScorecardPageMargin, kScorecardPageMargin);
    return std::make_unique<PgaTabScrollPage>(view, margins, target);
}

const Registration kPgaScorecardCarry({
    QStringLiteral("pga_scorecard_carry"),
    QStringLiteral("Scorecard of the carry analysis: overview and general stats"),
    kWindowSizes,
    [] { return scorecardGalleryPage("carry", 0); },
});

const Registration kPgaScorecardCarryRole({
    QStringLiteral("pga_scorecard_carry_role"),
    QStringLiteral("Scorecard of the carry analysis: the core scores and rune control cards in thirds, then the "
                   "phase view"),
    kWindowSizes,
    [] { return scorecardGalleryPage("carry", 2); },
});

const Registration kPgaScorecardHardSupport({
    QStringLiteral("pga_scorecard_hard_support"),
    QStringLiteral("Scorecard of the hard-support analysis: six overview cards with the wards last"),
    kWindowSizes,
    [] { return scorecardGalleryPage("hard_support", 0); },
});

const Registration kPgaScorecardHardSupportRole({
    QStringLiteral("pga_scorecard_hard_support_role"),
    QStringLiteral("Scorecard of the hard-support analysis: core scores, vision and dewarding cards in thirds"),
    kWindowSizes,
    [] { return scorecardGalleryPage("hard_support", 2); },
});

const Registration kPgaScorecardHalves({
    QStringLiteral("pga_scorecard_halves"),
    QStringLiteral("Scorecard of the hard-support analysis in a narrower window: the role cards packed in halves"),
    {QSize(1000, 900)},
    [] { return scorecardGalleryPage("hard_support", 2); },
});

} // namespace
} // namespace kestrevan::gallery
