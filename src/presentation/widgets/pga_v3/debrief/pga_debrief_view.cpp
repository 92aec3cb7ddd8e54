/*
 * Builds the whole Debrief page as a hero section followed by one section for each phase take, and
 * reveals them as a staggered group. The record is turned into adapter data and facts once, in the
 * constructor, and the hero is built from both. The sections go into a RevealGroup, whose layout
 * callback stacks the wrapped widgets. The view itself then only places that group between its top
 * and bottom margins and fills the background.
 */
#include "presentation/widgets/pga_v3/debrief/pga_debrief_view.h"

#include "core/theme/pga_debrief_styles.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_anchor_registry.h"
#include "core/tour/tour_stops.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"
#include "presentation/widgets/pga_v3/debrief/debrief_stack.h"
#include "presentation/widgets/pga_v3/debrief/hero/debrief_hero_section.h"
#include "presentation/widgets/pga_v3/debrief/pga_debrief_facts.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_take.h"

#include <QPainter>

namespace kestrevan {

QString PgaDebriefView::revealId(qint64 matchId) { return QStringLiteral("debrief.panels.") + QString::number(matchId); }

PgaDebriefSectionKeys PgaDebriefView::defaultSectionKeys()
{
    // Maps each key to itself, so by default a section's object name is its own key.
    PgaDebriefSectionKeys keys{{kHeroKey, kHeroKey}};
    for (const QString &key : kTakeKeys)
        keys.insert(key, key);
    return keys;
}

PgaDebriefView::PgaDebriefView(const PGADetailsModel &details, const PgaDebriefSectionKeys &sectionKeys,
                               TourAnchorRegistry *anchors, QWidget *parent)
    : Arranged<QWidget>(parent)
{
    setObjectName(kValueKey);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const PgaV3DebriefData data = PgaV3DataAdapter::forDetails(details);
    const PgaDebriefFacts facts = PgaDebriefFacts::of(details);
    // Created without a parent, like the takes below, and handed to the RevealGroup at the end.
    m_hero = new DebriefHeroSection(details, data, facts, anchors);
    m_hero->setObjectName(sectionKeys.value(kHeroKey));
    QList<QWidget *> sections{m_hero};
    const int count = int(data.phaseTakes.size());
    for (int i = 0; i < count; ++i) {
        // The last two arguments mark the first and last take; a single take is both.
        auto *take = new DebriefPhaseTake(i, data.phaseTakes[i], i % 2 == 1, details, i == 0, i == count - 1);
        // Keys and the anchor follow the place in the list, not the phase.
        if (i < kTakeKeys.size())
            take->setObjectName(sectionKeys.value(kTakeKeys[i]));
        // The registry is optional, and only the first take becomes the early game stop.
        if (i == 0 && anchors)
            anchors->attach(take, PgaTour::earlyGame());
        m_takes.append(take);
        sections.append(take);
    }

    RevealGroupOptions options;
    options.stagger = kStagger;
    options.maxStaggered = kMaxStaggered;
    // Tied to the match id, so another match has its own reveal state.
    options.onceKey = revealId(facts.matchId);
    options.layout = [](QWidget *, const QList<Reveal *> &wrapped) -> QWidget * {
        QList<DebriefStackItem> items;
        // The wrapped list starts with the hero, so index 1 is the first take. Only that one gets
        // the extra gap, and with no takes there is none.
        for (int i = 0; i < wrapped.size(); ++i)
            items.append({wrapped[i], i == 1 ? kTakesGap : 0.0});
        return new DebriefStack(items);
    };
    m_panels = new RevealGroup(sections, options, this);
}

int PgaDebriefView::preferredWidth() const { return m_panels->sizeHint().width(); }

int PgaDebriefView::arrange(int width, bool apply) const
{
    const int top = zoomedPx(kTop);
    const int h = preferredHeight(m_panels, width);
    if (apply)
        m_panels->setGeometry(0, top, width, h);
    // The margins are part of the returned height, which is the same whether or not the geometry
    // is applied.
    return top + h + zoomedPx(kBottom);
}

void PgaDebriefView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(pgaDebriefStyle().page));
}

} // namespace kestrevan
