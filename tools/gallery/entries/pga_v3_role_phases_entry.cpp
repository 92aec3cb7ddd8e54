// The offlane, soft-support and hard-support phase views from the analysis corpus, each from
// the top and scrolled to its end.
#include "../gallery_registry.h"
#include "pga_phases_page.h"

#include "presentation/widgets/pga_v3/hard_support_phases/hard_support_phases_view.h"
#include "presentation/widgets/pga_v3/offlane_phases/offlane_phases_view.h"
#include "presentation/widgets/pga_v3/soft_support_phases/soft_support_phases_view.h"

#include <memory>

namespace kestrevan::gallery {
namespace {

// Each factory loads its corpus document by key, builds the role's view from that model and passes
// the view to a new PhasesViewPage. The view is created without a parent, as the page is the one
// that takes it. Nothing is shared between two pages, so an entry can be opened alone or
// repeatedly.
const Registration kOfflanePhases({
    QStringLiteral("offlane_phases"),
    QStringLiteral("Offlane phases view of the corpus's offlane match: laning and mid game"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new OfflanePhasesView(phasesCorpusModel("offlane")), false); },
});

// Differs from the entry above in the flag alone: true shows the end of the view instead of its
// top. Both entries must name the same corpus key to show two parts of one match.
const Registration kOfflanePhasesLate({
    QStringLiteral("offlane_phases_late"),
    QStringLiteral("Offlane phases view of the corpus's offlane match: the end of the late game"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new OfflanePhasesView(phasesCorpusModel("offlane")), true); },
});

const Registration kSoftSupportPhases({
    QStringLiteral("soft_support_phases"),
    QStringLiteral("Soft-support phases view of the corpus's soft-support match: laning and mid game"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new SoftSupportPhasesView(phasesCorpusModel("soft_support")), false); },
});

// The corpus match ends before the late game, so this entry also covers how the view ends when its
// last phase has no data.
const Registration kSoftSupportPhasesLate({
    QStringLiteral("soft_support_phases_late"),
    QStringLiteral("Soft-support phases view of the corpus's soft-support match: the saves card and the late game "
                   "the match never reached"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new SoftSupportPhasesView(phasesCorpusModel("soft_support")), true); },
});

const Registration kHardSupportPhases({
    QStringLiteral("hard_support_phases"),
    QStringLiteral("Hard-support phases view of the corpus's hard-support match: laning and mid game"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new HardSupportPhasesView(phasesCorpusModel("hard_support")), false); },
});

// Here too the match stops short of the late game, so the end of the view holds the last part of
// the mid game and the unreached phase.
const Registration kHardSupportPhasesLate({
    QStringLiteral("hard_support_phases_late"),
    QStringLiteral("Hard-support phases view of the corpus's hard-support match: the mid game's end and the late game "
                   "the match never reached"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new HardSupportPhasesView(phasesCorpusModel("hard_support")), true); },
});

} // namespace
} // namespace kestrevan::gallery
