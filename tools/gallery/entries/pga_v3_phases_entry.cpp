// The role phase views: the carry and mid views from the analysis corpus (a full match, top and
// bottom, and one whose phases are all empty), and the buyback timeline with its legend and hover
// card.
#include "../gallery_registry.h"
#include "components_page.h"
#include "pga_phases_page.h"

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_legend.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phases_view.h"
#include "presentation/widgets/pga_v3/mid_phases/mid_phases_view.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan::gallery {
namespace {

// The carry match with a post-Aegis comparison in its late game, which the corpus leaves out.
PGADetailsModel phasesCarryWithAegis()
{
    // QJsonObject hands out nested objects by value, so late and phases are copies. Each edited
    // copy has to be inserted back into its parent, innermost first, or the change never reaches
    // the document that the model is built from.
    QJsonObject document = phasesCorpusDocument("carry");
    QJsonObject phases = document.value(QStringLiteral("phase_wise_stats")).toObject();
    QJsonObject late = phases.value(QStringLiteral("30+_min")).toObject();
    // The three pairs of figures cover the three outcomes of a comparison: hero damage is ahead at
    // 18400 to 9100, building damage is level at 5200, and tower damage is behind at 3100 to 4100.
    // insert() replaces a value that already has this key.
    late.insert(QStringLiteral("post_aegis_objective"),
                QJsonDocument::fromJson(R"({"team_got_aegis": true,
                    "team_stats": {"total_hero_damage": 18400, "total_building_damage": 5200, "total_tower_damage": 3100},
                    "opponent_stats": {"total_hero_damage": 9100, "total_building_damage": 5200, "total_tower_damage": 4100}})")
                    .object());
    // tower_damaged repeats the team's total_tower_damage of 3100 from the comparison above, so
    // keep the two equal when changing either.
    late.insert(QStringLiteral("objective_focus"),
                QJsonObject{{QStringLiteral("kills"), 9}, {QStringLiteral("roshan_killed"), 1},
                            {QStringLiteral("tower_damaged"), 3100}});
    // Writes the phase back into phases, and the next line writes phases back into the document.
    // Swapping the two would store phases without the new late game.
    phases.insert(QStringLiteral("30+_min"), late);
    document.insert(QStringLiteral("phase_wise_stats"), phases);
    return PGADetailsModel::fromJson(document);
}

// Sets just the three fields that the timeline cases vary; the rest of DeathLog keeps its
// defaults.
DeathLog phasesDeath(qint64 time, bool had, bool used)
{
    DeathLog death;
    death.deathTime = time;
    death.hadBuyback = had;
    death.usedBuyback = used;
    return death;
}

// Timelines, legends and the captions in arrange() are matched by index. A new set of deaths
// therefore needs a caption at the same position, since QStringList::at() requires a valid index.
class BuybackTimelinePage final : public ComponentsPage {
public:
    BuybackTimelinePage() : ComponentsPage(QStringLiteral("Buyback timeline: lanes, legend and hover card"))
    {
        // The times are chosen against the 1800 and 2701 passed to each timeline. 1850 lies close
        // to the start, 2400, 2412 and 2424 are 12 apart so that their labels crowd, and 3100 lies
        // beyond the end.
        const QList<QList<DeathLog>> sets{
            {phasesDeath(2280, true, false)},
            {phasesDeath(1850, true, false), phasesDeath(2700, false, false)},
            {phasesDeath(2400, true, false), phasesDeath(2412, false, false), phasesDeath(2424, true, true)},
            {phasesDeath(1800, false, false), phasesDeath(2300, true, true), phasesDeath(2310, true, false),
             phasesDeath(3100, true, false)},
        };
        for (const QList<DeathLog> &deaths : sets) {
            // The timeline and its legend get the same list, so the legend describes the deaths
            // drawn beside it. Both are children of the page, which deletes them.
            m_timelines.append(new PhaseBuybackTimeline(deaths, 1800, 2701, this));
            m_legends.append(new PhaseBuybackLegend(deaths, this));
        }
        // The hover card once the page is on screen: the marker measures its window when entered.
        QMetaObject::invokeMethod(
            this,
            [this] {
            // The marker is found by object name inside the fourth timeline, so this line depends
            // on the name the timeline gives its markers. Index 1 is the second death, 2300, the
            // one with a used buyback. As the page is the context object of the queued call, Qt
            // drops the call if the page is destroyed first.
            QWidget *marker = m_timelines.last()->findChild<QWidget *>(QStringLiteral("bb-marker-1"));
            // sendEvent() delivers the event before it returns and does not take ownership, so the
            // event can live on the stack; postEvent() would need one from the heap.
            QEnterEvent enter(QPointF(9, 9), QPointF(9, 9), QPointF(9, 9));
            QCoreApplication::sendEvent(marker, &enter);
            },
            Qt::QueuedConnection);
    }

protected:
    void arrange() override
    {
        const QStringList captions{QStringLiteral("ONE DEATH · LABEL UNDER THE TRACK"),
                                   QStringLiteral("TWO FAR APART · BOTH UNDER · PUSHED IN AT THE START"),
                                   QStringLiteral("THREE CROWDED · FIRST UNDER, LAST OVER, MIDDLE UNLABELLED"),
                                   QStringLiteral("HOVERED · USED BUYBACK WITH ITS RING · PAST THE END AT THE RIGHT")};
        const double left = 60;
        // Room for both margins and for 360 on the right, where the legend stands, comes off the
        // page width. A page 1280 wide gives 1280 - 120 - 360 = 800, and from 1380 upwards the
        // timeline stays at 900.
        const int width = std::min(900, this->width() - 2 * int(left) - 360);
        double y = contentTop() + 40;
        for (qsizetype i = 0; i < m_timelines.size(); ++i) {
            caption({left, y}, captions.at(i));
            y += 28;
            // The height is asked for the exact width set on the next line, so the two must change
            // together.
            const int h = m_timelines.at(i)->heightForWidth(width);
            m_timelines.at(i)->setGeometry(int(left), int(y), width, h);
            const QSize legend = m_legends.at(i)->sizeHint();
            // The legend keeps its own preferred size and starts 40 to the right of the timeline.
            m_legends.at(i)->setGeometry(int(left) + width + 40, int(y), legend.width(), legend.height());
            // The step down counts the timeline's height alone, so a legend may reach into the 56
            // of spacing but does not push the next row down.
            y += h + 56;
        }
    }

private:
    // Plain pointers to children of the page. They are kept for layout and for the hover call, and
    // must not be deleted through these lists.
    QList<PhaseBuybackTimeline *> m_timelines;
    QList<PhaseBuybackLegend *> m_legends;
};

// The flag given to PhasesViewPage is false for the views shown from the top and true for those
// that show the end, here and in the other phase registrations.
const Registration kCarryPhases({
    QStringLiteral("carry_phases"),
    QStringLiteral("Carry phases view of the corpus's carry match: laning and mid game"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new CarryPhasesView(phasesCorpusModel("carry")), false); },
});

// Uses the extended document rather than the plain corpus model, because the comparison and the
// objective focus exist only in what phasesCarryWithAegis() adds.
const Registration kCarryPhasesLate({
    QStringLiteral("carry_phases_late"),
    QStringLiteral("Carry phases view of the corpus's carry match, with a post-Aegis comparison and objective "
                   "focus added: the end of the late game"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new CarryPhasesView(phasesCarryWithAegis()), true); },
});

const Registration kCarryPhasesEmpty({
    QStringLiteral("carry_phases_empty"),
    QStringLiteral("Carry phases view of the corpus's empty analysis: three empty phases"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new CarryPhasesView(phasesCorpusModel("empty")), false); },
});

const Registration kMidPhases({
    QStringLiteral("mid_phases"),
    QStringLiteral("Mid phases view of the corpus's mid match: laning and mid game"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new MidPhasesView(phasesCorpusModel("mid")), false); },
});

// Same corpus document as the entry above, parsed again into a view of its own; only the flag
// differs.
const Registration kMidPhasesLate({
    QStringLiteral("mid_phases_late"),
    QStringLiteral("Mid phases view of the corpus's mid match: the end of the late game"),
    kWindowSizes,
    [] { return std::make_unique<PhasesViewPage>(new MidPhasesView(phasesCorpusModel("mid")), true); },
});

// The page needs no corpus document, as its constructor makes up the deaths itself.
const Registration kBuybackTimeline({
    QStringLiteral("phase_buyback_timeline"),
    QStringLiteral("Buyback timelines with their legends, one hovered"),
    kWindowSizes,
    [] { return std::make_unique<BuybackTimelinePage>(); },
});

} // namespace
} // namespace kestrevan::gallery
