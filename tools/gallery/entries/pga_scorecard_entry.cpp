// The Scorecard tab from the corpus' carry and hard-support analyses: the top of the tab, the role
// section with its packed cards (thirds at the standard windows), and a narrower window where the
// role grid packs in halves.
#include "../gallery_registry.h"
#include "page_surface.h"
#include "pga_corpus.h"

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_view.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

constexpr int kScorecardPageMargin = 40;

// The tab in a scroll area, as the analysis screen holds it; scrolled to section `section`.
class ScorecardGalleryPage final : public PageSurface {
public:
    ScorecardGalleryPage(const char *document, int section) : m_section(section)
    {
        settleEntrances({});
        const PGADetailsModel record = parsePGADetailsForCompute(pgaCorpusBytes(document));
        Reveal::seen(PgaScorecardView::revealId(record.generalMatchInfo.matchId));
        m_view = new PgaScorecardView(record, PgaScorecardView::defaultSectionKeys());
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto *content = new PageSurface;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(kScorecardPageMargin, kScorecardPageMargin, kScorecardPageMargin,
                                   kScorecardPageMargin);
        column->addWidget(m_view);
        column->addStretch(1);
        m_scroll->setWidget(content);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_scroll);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PageSurface::resizeEvent(event);
        if (m_section <= 0)
            return;
        // After the layout pass that this resize starts.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QList<QWidget *> sections = m_view->sectionWidgets();
                if (m_section < sections.size())
                    m_scroll->verticalScrollBar()->setValue(sections[m_section]->mapTo(m_view, QPoint()).y());
            },
            Qt::QueuedConnection);
    }

private:
    int m_section;
    PgaScorecardView *m_view;
    QScrollArea *m_scroll;
};

const Registration kPgaScorecardCarry({
    QStringLiteral("pga_scorecard_carry"),
    QStringLiteral("Scorecard of the carry analysis: overview and general stats"),
    kWindowSizes,
    [] { return std::make_unique<ScorecardGalleryPage>("carry", 0); },
});

const Registration kPgaScorecardCarryRole({
    QStringLiteral("pga_scorecard_carry_role"),
    QStringLiteral("Scorecard of the carry analysis: the core scores and rune control cards in thirds, then the "
                   "phase view"),
    kWindowSizes,
    [] { return std::make_unique<ScorecardGalleryPage>("carry", 2); },
});

const Registration kPgaScorecardHardSupport({
    QStringLiteral("pga_scorecard_hard_support"),
    QStringLiteral("Scorecard of the hard-support analysis: six overview cards with the wards last"),
    kWindowSizes,
    [] { return std::make_unique<ScorecardGalleryPage>("hard_support", 0); },
});

const Registration kPgaScorecardHardSupportRole({
    QStringLiteral("pga_scorecard_hard_support_role"),
    QStringLiteral("Scorecard of the hard-support analysis: core scores, vision and dewarding cards in thirds"),
    kWindowSizes,
    [] { return std::make_unique<ScorecardGalleryPage>("hard_support", 2); },
});

const Registration kPgaScorecardHalves({
    QStringLiteral("pga_scorecard_halves"),
    QStringLiteral("Scorecard of the hard-support analysis in a narrower window: the role cards packed in halves"),
    {QSize(1000, 900)},
    [] { return std::make_unique<ScorecardGalleryPage>("hard_support", 2); },
});

} // namespace
} // namespace kestrevan::gallery
