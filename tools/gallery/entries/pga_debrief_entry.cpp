// The Debrief tab from the corpus' carry and hard-support analyses: the top of the tab, the phase
// takes further down, and a window narrow enough to stack the hero panel.
#include "../gallery_registry.h"
#include "pga_corpus.h"
#include "pga_tab_page.h"

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/pga_v3/debrief/pga_debrief_view.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_take.h"

#include <memory>

namespace kestrevan::gallery {
namespace {

// Builds Debrief pages from the stored carry and hard-support documents. debriefGalleryPage parses
// the document, passes the record's reveal keys to Reveal::seen, and only then creates the view
// and hands it to a PgaTabScrollPage, which takes it over. The registrations differ in the
// document, in whether the page scrolls to the first phase take, and in the window size.
constexpr int kDebriefPageMargin = 40;

// pgaCorpusBytes gives empty bytes for a document it cannot read, so the parser then gets empty
// input instead of an error.
PGADetailsModel debriefCorpusRecord(const char *name)
{
    return parsePGADetailsForCompute(pgaCorpusBytes(name));
}

// The tab as the analysis screen holds it; optionally scrolled to the takes.
std::unique_ptr<PgaTabScrollPage> debriefGalleryPage(const char *document, bool atTakes)
{
    settleEntrances({});
    const PGADetailsModel record = debriefCorpusRecord(document);
    const qint64 matchId = record.generalMatchInfo.matchId;
    Reveal::seen(PgaDebriefView::revealId(matchId));
    Reveal::seen(QStringLiteral("debrief.headline.") + QString::number(matchId));
    // One key for each of three item positions; for a match id of 42 they run from
    // "debrief.items.42.0" to "debrief.items.42.2".
    for (int i = 0; i < 3; ++i)
        Reveal::seen(QStringLiteral("debrief.items.%1.%2").arg(matchId).arg(i));
    auto *view = new PgaDebriefView(record, PgaDebriefView::defaultSectionKeys());
    // Left empty, it makes the page skip scrolling and stay at the top. Otherwise the take is
    // looked up when the page scrolls, after layout; a view without takes gives nullptr and leaves
    // the position alone. The raw `view` stays valid because the page that stores this callable
    // also owns the view.
    std::function<QWidget *()> takes;
    if (atTakes)
        takes = [view]() -> QWidget * { return view->takes().isEmpty() ? nullptr : view->takes().first(); };
    // The top margin is 0, so a take's offset inside the view, which the page scrolls by, equals
    // its offset in the scrolled content.
    return std::make_unique<PgaTabScrollPage>(view, QMargins(kDebriefPageMargin, 0, kDebriefPageMargin, 0), takes);
}

const Registration kPgaDebriefCarry({
    QStringLiteral("pga_debrief_carry"),
    QStringLiteral("Debrief of the carry analysis: headline, match facts, economy, score, key items"),
    kWindowSizes,
    [] { return debriefGalleryPage("carry", false); },
});

const Registration kPgaDebriefCarryTakes({
    QStringLiteral("pga_debrief_carry_takes"),
    QStringLiteral("Debrief of the carry analysis, scrolled to the phase takes"),
    kWindowSizes,
    [] { return debriefGalleryPage("carry", true); },
});

const Registration kPgaDebriefHardSupport({
    QStringLiteral("pga_debrief_hard_support"),
    QStringLiteral("Debrief of the hard-support analysis"),
    kWindowSizes,
    [] { return debriefGalleryPage("hard_support", false); },
});

const Registration kPgaDebriefHardSupportTakes({
    QStringLiteral("pga_debrief_hard_support_takes"),
    QStringLiteral("Debrief of the hard-support analysis, scrolled to the phase takes"),
    kWindowSizes,
    [] { return debriefGalleryPage("hard_support", true); },
});

const Registration kPgaDebriefNarrow({
    QStringLiteral("pga_debrief_narrow"),
    QStringLiteral("Debrief of the carry analysis in a narrow window: the hero panel stacked"),
    {QSize(1000, 1600)},
    [] { return debriefGalleryPage("carry", false); },
});

} // namespace
} // namespace kestrevan::gallery
