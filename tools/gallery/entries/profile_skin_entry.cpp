// The profile skin kit (type, panels, headings, tags, meters, chips, the header band) and the
// profile's summary cards: the overview card over the stats section, and the score card alone at
// the two widths where it changes its layout.
#include "../gallery_registry.h"
#include "components_page.h"
#include "page_surface.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/color_tokens.h"
#include "presentation/screens/performance/performance_profile_widget/overall_stats/overall_stats_section.h"
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_card.h"
#include "presentation/screens/performance/performance_profile_widget/profile_card/profile_overview_card.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/custom/perf_lines.h"
#include "presentation/widgets/custom/perf_meter.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/performance_header_band.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Lines the items up from the left, centred vertically. The layout makes them children of the row,
// but the row has no parent yet, so the caller has to set one.
QWidget *profileSkinRow(const QList<QWidget *> &items, int gap)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    for (QWidget *item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    // The trailing stretch takes the spare width; without it the layout would spread that width
    // among the items.
    layout->addStretch(1);
    return row;
}

// The width is fixed because the row's layout would otherwise size the meter from its own hint.
// Value and ticks are passed on unchanged, including those outside 0 to 1.
QWidget *profileSkinMeter(double value, QRgb color, QList<double> ticks)
{
    auto *meter = new PerfMeter({.value = value, .color = color, .height = 4, .ticks = std::move(ticks)});
    meter->setFixedWidth(240);
    return meter;
}

class ProfileSkinPage final : public ComponentsPage {
public:
    // The rows come from helpers that return widgets without a parent, so each is attached to the
    // page right after it is built. The band and the panel receive the page in their constructors
    // instead.
    ProfileSkinPage() : ComponentsPage(QStringLiteral("Profile skin kit"))
    {
        m_band = new PerformanceHeaderBand(this);
        m_tags = profileSkinRow({new PerfTag(QStringLiteral("Cleared")), new PerfTag(QStringLiteral("12W"), true, PerfTone::radiant),
                                 new PerfTag(QStringLiteral("9L"), true, PerfTone::dire),
                                 new PerfTag(QStringLiteral("Caution"), false, PerfTone::warn),
                                 new PerfTag(QStringLiteral("Goal"), false, PerfTone::signal)},
                                8);
        m_tags->setParent(this);
        // Three cases: 0.35 without ticks, 0.62 with ticks at both ends and the middle, and 1.2,
        // which is over full and has ticks at -1 and 2 beyond the range beside a valid one at
        // 0.25.
        m_meters = profileSkinRow({profileSkinMeter(0.35, tokens::danger, {}), profileSkinMeter(0.62, tokens::caution, {0, 0.5, 1}),
                                   profileSkinMeter(1.2, tokens::positive, {-1, 0.25, 2})},
                                  32);
        m_meters->setParent(this);
        // Made beforehand so that it can be passed as the trailing widget of the Carry chip. A
        // widget has one parent, so each chip with a trailing tag needs its own.
        auto *count = new PerfTag(QStringLiteral("14"), true);
        // Designated initialisers name only what a chip varies and leave the other options at
        // their defaults. They must follow the order in which the struct declares its members.
        m_chips = profileSkinRow({new PerfChip({.label = QStringLiteral("All roles"), .selected = true}),
                                  new PerfChip({.label = QStringLiteral("Carry"), .trailing = count}),
                                  new PerfChip({.label = QStringLiteral("Vision"), .verdictColor = tokens::caution}),
                                  new PerfChip({.label = QStringLiteral("Farming"), .selected = true, .verdictColor = tokens::positive}),
                                  new PerfChip({.label = QStringLiteral("Muted"), .muted = true, .height = 32})},
                                 8);
        m_chips->setParent(this);

        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        // No margins here, because the panel adds its own of 24, 20, 24 and 24 around this
        // content.
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new PerfPanelHeading(QStringLiteral("Panel heading"), QStringLiteral("A title that wraps without a line limit")));
        column->addSpacing(12);
        column->addWidget(new PerfHairline(false));
        column->addSpacing(12);
        auto *edged = new QWidget;
        auto *edgedRow = new QHBoxLayout(edged);
        edgedRow->setContentsMargins(0, 0, 0, 0);
        edgedRow->addWidget(new PerfEdgeBar(PerfTone::radiant));
        // The stretch factor of 1 gives the eyebrow the spare width, so the edge bar beside it
        // stays narrow.
        edgedRow->addWidget(new PerfEyebrow(QStringLiteral("An edge bar beside an eyebrow")), 1);
        column->addWidget(edged);
        m_panel = new PerfPanel(inner, QMargins(24, 20, 24, 24), std::nullopt, this);
    }

protected:
    void arrange() override
    {
        const int left = int(AppDimensions::spaceXl());
        // Everything on the page gets the full width between two equal margins, so only the
        // heights differ from section to section.
        const int w = width() - 2 * left;
        int y = int(contentTop());
        // Places a caption with its widget below and moves y on for the next call, which makes the
        // order of the calls the order on the page. A widget 40 high moves y by 24 + 40 + 28 = 92.
        const auto place = [&](QWidget *widget, const QString &text, int height) {
            caption({double(left), double(y)}, text);
            y += 24;
            widget->setGeometry(left, y, w, height);
            y += height + 28;
        };
        place(m_band, QStringLiteral("PERFORMANCE HEADER BAND"), m_band->sizeHint().height());
        place(m_tags, QStringLiteral("TAGS · NEUTRAL, RADIANT, DIRE, WARN, SIGNAL"), m_tags->sizeHint().height());
        place(m_meters, QStringLiteral("METERS · BARE · TICKS 0, ½, 1 · OVERFULL WITH TICKS OUTSIDE 0…1"),
              m_meters->sizeHint().height());
        place(m_chips, QStringLiteral("CHIPS · SELECTED · TRAILING TAG · VERDICT BAR · SELECTED WITH BAR · MUTED 32 HIGH"),
              m_chips->sizeHint().height());
        // heightForWidth() returns -1 when a widget does not derive its height from its width, so
        // the size hint is used unless the result is positive.
        place(m_panel, QStringLiteral("PANEL · HEADING · HAIRLINE · EDGE BAR"), m_panel->heightForWidth(w) > 0 ? m_panel->heightForWidth(w) : m_panel->sizeHint().height());
    }

private:
    // Held as plain QWidget pointers because arrange() needs only their geometry and size hints;
    // the page owns them as their parent.
    QWidget *m_band;
    QWidget *m_tags;
    QWidget *m_meters;
    QWidget *m_chips;
    QWidget *m_panel;
};

// Unlike the kit page, this one leaves its geometry to a layout and so has no arrange() of its
// own.
class ProfileCardsPage final : public PageSurface {
public:
    ProfileCardsPage()
    {
        ProfileOverviewData overview;
        overview.playerName = QStringLiteral("Nightfall Kestrel");
        overview.lastPlayed = QStringLiteral("3 Mar 2025");
        overview.matchCount = 18;
        overview.averageScore = 6.42;
        overview.rankInfo = 54;
        overview.coachSummary = QStringLiteral("Strong lane phases and steady farm; deaths after twenty minutes undo "
                                               "most of the lead. Keep a ward on your jungle entrance.");
        overview.deltaText = QStringLiteral("+3.5%");
        // The direction is given apart from the text, so it has to be kept in line with the sign
        // in deltaText by hand.
        overview.deltaUp = true;
        overview.coachLineKey = QStringLiteral("profile-coach-line");

        // The style is passed as a callable instead of a finished TextStyle, so the colour is read
        // when the callable runs.
        auto *chart = new DisplayText(QStringLiteral("(trend chart)"), [] { return TextStyle().withColor(tokens::textMuted); },
                                      Qt::AlignCenter, 1);
        chart->setMinimumHeight(220);
        OverallStatsData stats;
        stats.summaryKey = QStringLiteral("overview_summary");
        stats.chart = chart;
        // The counts agree with each other, 11 wins and 9 losses making 20 matches. The win rate
        // is passed as its own figure and is not worked out from them here.
        stats.matchCount = 20;
        stats.winRate = 55.2;
        stats.wins = 11;
        stats.losses = 9;
        stats.currentStreak = QStringLiteral("W3");
        stats.avgDuration = QStringLiteral("38:12");

        auto *column = new QVBoxLayout(this);
        const int margin = int(AppDimensions::spaceXl());
        column->setContentsMargins(margin, margin, margin, margin);
        column->setSpacing(int(AppDimensions::spaceLg()));
        // The data is moved into the card, so overview must not be read after this line; the same
        // holds for stats below.
        auto *card = new ProfileOverviewCard(std::move(overview));
        // The fixed height keeps the layout from stretching or squeezing the card, whatever the
        // window height.
        card->setFixedHeight(220);
        column->addWidget(card);
        column->addWidget(new OverallStatsSection(std::move(stats)));
        // Takes up the spare height at the bottom, so the card and the section stay at the top.
        column->addStretch(1);
    }
};

class ScoreCardPage final : public PageSurface {
public:
    // With no margins the card is as wide as the window, so the window sizes in the registration
    // directly choose between its wide and narrow layout.
    ScoreCardPage()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new OverallScoreCard(3.87, 25, QStringLiteral("-1.2%"), false, true));
    }
};

const Registration kProfileSkin({
    QStringLiteral("profile_skin_kit"),
    QStringLiteral("Profile skin: header band, tags in every tone, meters, chips and a panel with heading"),
    kWindowSizes,
    [] { return std::make_unique<ProfileSkinPage>(); },
});

const Registration kProfileCards({
    QStringLiteral("profile_summary_cards"),
    QStringLiteral("Profile overview card (identity and score) over the overall stats section"),
    kWindowSizes,
    [] { return std::make_unique<ProfileCardsPage>(); },
});

// Lists its own sizes instead of kWindowSizes: 640 and 400 fall on either side of the width where
// the card changes its layout, at an unchanged height of 200.
const Registration kScoreCard({
    QStringLiteral("profile_score_card"),
    QStringLiteral("Score card: wide at 640 × 200, narrow at 400 × 200"),
    {QSize(640, 200), QSize(400, 200)},
    [] { return std::make_unique<ScoreCardPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
