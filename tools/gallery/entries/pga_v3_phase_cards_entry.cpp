// The stat cards and gauges of the role phase views, each in the cases that change its look.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/bundled_fonts.h"
#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/pga_v3/phase_gauges/phase_gauges.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"
#include "presentation/widgets/pga_v3/phase_vision_bar/phase_vision_bar.h"

#include <cmath>

namespace kestrevan::gallery {
namespace {

// Captioned views in four columns, each column filled top to bottom.
class PhaseCardsPage final : public ComponentsPage {
public:
    // The cell widgets arrive without a parent. Reparenting them here hands them to the page,
    // which deletes them with itself through Qt's parent ownership. Captions and widgets are
    // appended in the same pass, so index i in one list always belongs to index i in the other,
    // and arrange() depends on that.
    PhaseCardsPage(const QString &title, const QList<std::pair<QString, QWidget *>> &cells) : ComponentsPage(title)
    {
        // The cells were already built in the caller's argument list when this runs, so the fonts
        // are registered before arrange() measures the widgets but not before they are
        // constructed.
        registerBundledFonts();
        for (const auto &[text, widget] : cells) {
            m_captions.append(text);
            widget->setParent(this);
            m_widgets.append(widget);
        }
    }

protected:
    void arrange() override
    {
        constexpr int kColumns = 4;
        constexpr double kLeft = 40;
        constexpr double kGap = 24;
        // Two margins and three gaps come off the page width before it is split. A page 1240 wide
        // gives (1240 - 80 - 72) / 4 = 272 for each column.
        const double width = (this->width() - 2 * kLeft - (kColumns - 1) * kGap) / kColumns;
        // The division is done in double so that ceil can round up: 10 cells give ceil(2.5) = 3,
        // filling the columns 3, 3, 3 and 1. Integer division would give 2 per column and leave
        // the last two cells without a place.
        const int perColumn = int(std::ceil(double(m_widgets.size()) / kColumns));
        for (int column = 0; column < kColumns; ++column) {
            double y = contentTop() + 24;
            const double x = kLeft + column * (width + kGap);
            // The upper bound is cut to the list size because the last columns may be short or
            // empty. With 5 cells and 2 per column, the fourth column starts at 6, past the bound
            // of 5, and draws nothing.
            for (int i = column * perColumn; i < std::min<int>(m_widgets.size(), (column + 1) * perColumn); ++i) {
                caption({x, y}, m_captions.at(i));
                y += 22;
                QWidget *widget = m_widgets.at(i);
                // QWidget::heightForWidth() returns -1 for a widget whose height does not depend
                // on its width, so those use their size hint. The width is truncated to int just
                // as in setGeometry(), so the height matches the width the widget really gets.
                const int h = widget->hasHeightForWidth() ? widget->heightForWidth(int(width)) : widget->sizeHint().height();
                widget->setGeometry(int(x), int(y), int(width), h);
                y += h + 20;
            }
        }
    }

private:
    QStringList m_captions;
    QList<QWidget *> m_widgets;
};

// Passed by address to the difference bars as their number formatter. The cast drops any fraction
// toward zero, so -80.9 would be formatted as -80; the values used on this page are whole.
QString phaseCardsSigned(double value)
{
    return fmtN(static_cast<qint64>(value));
}

const Registration kPhaseStatCards({
    QStringLiteral("phase_stat_cards"),
    QStringLiteral("Phase stat cards: kills / deaths / assists, teamfight presence, survival, damage and healing"),
    kWindowSizes,
    [] {
        const QString dmg = QStringLiteral("Hero Dmg");
        const QString heal = QStringLiteral("Healing");
        // The ten widgets are created without a parent and the page constructor takes them over.
        // Their order decides the layout: with three per column, the KDA cards and the first
        // teamfight card share the first column.
        return std::make_unique<PhaseCardsPage>(
            QStringLiteral("Phase stat cards"),
            QList<std::pair<QString, QWidget *>>{
                {QStringLiteral("KDA · 12 / 3 / 9"), new PhaseKdaCard(QStringLiteral("Fight Impact"), 12, 3, 9)},
                {QStringLiteral("KDA · 0 / 0 / 0"), new PhaseKdaCard(QStringLiteral("Early Fights"), 0, 0, 0)},
                {QStringLiteral("TEAMFIGHT · 62.4"),
                 new PhaseTfCard(QStringLiteral("Teamfight Presence"), 62.4, QStringLiteral("Fights attended"))},
                {QStringLiteral("TEAMFIGHT · NONE"),
                 new PhaseTfCard(QStringLiteral("Teamfight Presence"), std::nullopt, QStringLiteral("Fights attended"))},
                {QStringLiteral("TEAMFIGHT · 104.6"),
                 new PhaseTfCard(QStringLiteral("Teamfight Presence"), 104.6, QStringLiteral("Teamfights attended"))},
                {QStringLiteral("SURVIVAL · 0 DEATHS, 5 ASSISTS"), new PhaseSurvivalCard(0, 5)},
                {QStringLiteral("SURVIVAL · 1 DEATH, 3 ASSISTS"), new PhaseSurvivalCard(1, 3)},
                {QStringLiteral("DAMAGE & HEALING · NO HEALING"),
                 new PhaseDmgHealCard(QStringLiteral("Damage & Healing"), 12345, 0, dmg, heal)},
                {QStringLiteral("DAMAGE & HEALING · HEALING 1"),
                 new PhaseDmgHealCard(QStringLiteral("Late Damage & Healing"), 28900, 1, dmg, heal)},
                {QStringLiteral("DAMAGE & HEALING · HEALING 4,210"),
                 new PhaseDmgHealCard(QStringLiteral("Damage & Healing"), 9800, 4210, dmg, heal)},
            });
    },
});

// The factory lambda runs when the page is asked for, so no widget is created while this constant
// is initialised at program start.
const Registration kPhaseGauges({
    QStringLiteral("phase_gauges"),
    QStringLiteral("Phase gauges: the ward bar, the participation ring, the level block and the difference bar"),
    kWindowSizes,
    [] {
        const QString level = QStringLiteral("Level @ 10 min");
        // Fourteen cells give four per column, with two left for the last. The difference bars
        // pair each value with a second number that it may exceed: -450 against 300 and 2400
        // against 1500 go past it, while 0 and -80 against 1500 stay well inside.
        return std::make_unique<PhaseCardsPage>(
            QStringLiteral("Phase gauges"),
            QList<std::pair<QString, QWidget *>>{
                {QStringLiteral("WARDS · 3 / 0 / 1"), new PhaseVisionBar(3, 0, 1)},
                {QStringLiteral("WARDS · 6 / 4 / 2"), new PhaseVisionBar(6, 4, 2)},
                {QStringLiteral("WARDS · NONE"), new PhaseVisionBar(0, 0, 0)},
                {QStringLiteral("RING · 130"), new PhaseParticipationRing(130, QString())},
                {QStringLiteral("RING · NONE"), new PhaseParticipationRing(std::nullopt, QString())},
                {QStringLiteral("RING · 0.5"), new PhaseParticipationRing(0.5, QString())},
                {QStringLiteral("LEVEL · 150/600"), new PhaseLevelBlock(7, 4120, QStringLiteral("150/600"), level)},
                {QStringLiteral("LEVEL · 700/600"), new PhaseLevelBlock(8, 5300, QStringLiteral("700/600"), level)},
                {QStringLiteral("LEVEL · abc"), new PhaseLevelBlock(6, 3200, QStringLiteral("abc"), level)},
                {QStringLiteral("LEVEL · EMPTY, NO LEVEL"), new PhaseLevelBlock(std::nullopt, std::nullopt, QString(), level)},
                {QStringLiteral("DIFF · -450 AT 300"), new PhaseDiffBar(QStringLiteral("Gold"), -450, 300, &phaseCardsSigned)},
                {QStringLiteral("DIFF · 0"), new PhaseDiffBar(QStringLiteral("XP"), 0, 1500, &phaseCardsSigned)},
                {QStringLiteral("DIFF · +2,400 AT 1500"),
                 new PhaseDiffBar(QStringLiteral("Gold"), 2400, 1500, &phaseCardsSigned)},
                {QStringLiteral("DIFF · -80 AT 1500"), new PhaseDiffBar(QStringLiteral("Gold"), -80, 1500, &phaseCardsSigned)},
            });
    },
});

} // namespace
} // namespace kestrevan::gallery
