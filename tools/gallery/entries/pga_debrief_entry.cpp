// The Debrief tab from the corpus' carry and hard-support analyses: the top of the tab, the phase
// takes further down, and a window narrow enough to stack the hero panel.
#include "../gallery_registry.h"
#include "page_surface.h"
#include "pga_corpus.h"

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/pga_v3/debrief/pga_debrief_view.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_take.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

constexpr int kDebriefPageMargin = 40;

PGADetailsModel debriefCorpusRecord(const char *name)
{
    return parsePGADetailsForCompute(pgaCorpusBytes(name));
}

// The tab in a scroll area, as the analysis screen holds it; optionally scrolled to the takes.
class DebriefGalleryPage final : public PageSurface {
public:
    DebriefGalleryPage(const char *document, bool atTakes) : m_atTakes(atTakes)
    {
        settleEntrances({});
        const PGADetailsModel record = debriefCorpusRecord(document);
        const qint64 matchId = record.generalMatchInfo.matchId;
        Reveal::seen(PgaDebriefView::revealId(matchId));
        Reveal::seen(QStringLiteral("debrief.headline.") + QString::number(matchId));
        for (int i = 0; i < 3; ++i)
            Reveal::seen(QStringLiteral("debrief.items.%1.%2").arg(matchId).arg(i));
        m_view = new PgaDebriefView(record, PgaDebriefView::defaultSectionKeys());
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto *content = new PageSurface;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(kDebriefPageMargin, 0, kDebriefPageMargin, 0);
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
        if (!m_atTakes)
            return;
        // After the layout pass that this resize starts.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_view->takes().isEmpty())
                    m_scroll->verticalScrollBar()->setValue(m_view->takes().first()->mapTo(m_view, QPoint()).y());
            },
            Qt::QueuedConnection);
    }

private:
    bool m_atTakes;
    PgaDebriefView *m_view;
    QScrollArea *m_scroll;
};

const Registration kPgaDebriefCarry({
    QStringLiteral("pga_debrief_carry"),
    QStringLiteral("Debrief of the carry analysis: headline, match facts, economy, score, key items"),
    kWindowSizes,
    [] { return std::make_unique<DebriefGalleryPage>("carry", false); },
});

const Registration kPgaDebriefCarryTakes({
    QStringLiteral("pga_debrief_carry_takes"),
    QStringLiteral("Debrief of the carry analysis, scrolled to the phase takes"),
    kWindowSizes,
    [] { return std::make_unique<DebriefGalleryPage>("carry", true); },
});

const Registration kPgaDebriefHardSupport({
    QStringLiteral("pga_debrief_hard_support"),
    QStringLiteral("Debrief of the hard-support analysis"),
    kWindowSizes,
    [] { return std::make_unique<DebriefGalleryPage>("hard_support", false); },
});

const Registration kPgaDebriefHardSupportTakes({
    QStringLiteral("pga_debrief_hard_support_takes"),
    QStringLiteral("Debrief of the hard-support analysis, scrolled to the phase takes"),
    kWindowSizes,
    [] { return std::make_unique<DebriefGalleryPage>("hard_support", true); },
});

const Registration kPgaDebriefNarrow({
    QStringLiteral("pga_debrief_narrow"),
    QStringLiteral("Debrief of the carry analysis in a narrow window: the hero panel stacked"),
    {QSize(1000, 1600)},
    [] { return std::make_unique<DebriefGalleryPage>("carry", false); },
});

} // namespace
} // namespace kestrevan::gallery
