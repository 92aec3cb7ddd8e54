/*
 * Pins the chrome around the role insights panel: text styles, role tabs, mode chips and the small
 * painted or hover pieces beside them. Widget tests show the widget through the shared skin
 * fixture, feed it a new selection or new data with setInputs, and read the result back from its
 * children. Taps come out through callbacks that append to a vector, so a test hands the chosen
 * role back itself. The painter tests open no window: they draw on a transparent QImage, or ask
 * for the dash lines, and check pixels and numbers.
 */
#include "core/theme/bundled_fonts.h"
#include "core/theme/role_insights_styles.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_atoms.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_mode_bar.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_panel_header.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_section_heading.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_web_legend.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include "../../../../widgets/custom/perf_skin_fixture.h"
#include "ri_chrome_fixture.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>

#include <vector>

using namespace kestrevan;

namespace {

class RiChromeTest : public test::PerfSkinFixture {
protected:
    RiPanelHeader *header(RoleInsightsData data, RiRole role)
    {
        return show(new RiPanelHeader(std::move(data), role, [this](RiRole picked) { picks.push_back(picked); }),
                    QSize(1400, 160));
    }

    // Reads the mixed-case label each tab was given; the capitals come from displayLabel instead.
    static std::vector<QString> labels(const RiPanelHeader *header)
    {
        std::vector<QString> out;
        for (const RiRoleTab *tab : header->tabs())
            out.push_back(tab->tab().label);
        return out;
    }

    // Filled by the callback that header() installs. GoogleTest builds a new fixture object per
    // test, so the list starts empty each time.
    std::vector<RiRole> picks;
};

TEST(RiTextTest, StylesCarryTheirTrackingAndLineHeights)
{
    const TextStyle label = RiText::label(0xFF123456, 10, 0.3);
    // Tracking is a share of the font size: 10 × 0.3 = 3.
    EXPECT_DOUBLE_EQ(*label.letterSpacing, 3);
    EXPECT_EQ(*label.weight, 700);
    EXPECT_DOUBLE_EQ(*label.height, 1.0);
    EXPECT_EQ(*label.family, fonts::kRajdhani);
    EXPECT_EQ(*label.color, 0xFF123456u);

    const TextStyle body = RiText::body(0xFF654321, 12.5, 1.5);
    EXPECT_EQ(*body.family, fonts::kGeist);
    EXPECT_EQ(*body.weight, 400);
    EXPECT_DOUBLE_EQ(*body.height, 1.5);

    const TextStyle display = RiText::display();
    EXPECT_DOUBLE_EQ(*display.size, 33);
    EXPECT_DOUBLE_EQ(*display.letterSpacing, 0.99);
    EXPECT_EQ(*display.color, riChromeStyle().display);

    const TextStyle axis = RiWebWheelMetrics::labelStyle(1.5, 0xFFFFFFFF);
    EXPECT_DOUBLE_EQ(*axis.size, 18);
    EXPECT_DOUBLE_EQ(*axis.letterSpacing, 1.5);
    EXPECT_DOUBLE_EQ(*axis.height, 1.1);
}

TEST_F(RiChromeTest, TabsFollowTheGamesWithTiesInRoleOrder)
{
    auto *view = header(test::riChromeData(), RiRole::mid);
    // Most games come first: mid and offlane tie at 8 and keep role order, then carry with 3. Both
    // supports have no entry in the map and still get a tab, counted as 0.
    EXPECT_EQ(labels(view), (std::vector<QString>{QStringLiteral("Mid · 8"), QStringLiteral("Offlane · 8"),
                                                  QStringLiteral("Carry · 3"), QStringLiteral("Soft Support · 0"),
                                                  QStringLiteral("Hard Support · 0")}));
    EXPECT_EQ(view->tabs()[0]->displayLabel(), QStringLiteral("MID · 8"));
    EXPECT_TRUE(view->tabs()[0]->isSelected());
    for (const RiRoleTab *tab : view->tabs())
        EXPECT_EQ(tab->height(), 40);

    RoleInsightsData tie = test::riChromeData();
    // Mid is listed first here, yet carry takes index 0, because role order settles the tie at 4.
    // The selection follows the role and not the index, so mid stays selected at 1.
    tie.gamesByRole = {{RiRole::mid, 4}, {RiRole::carry, 4}};
    view->setInputs(tie, RiRole::mid);
    EXPECT_EQ(view->tabRoles().first(), RiRole::carry);
    EXPECT_EQ(view->tabs()[1]->tab().label, QStringLiteral("Mid · 4"));
    EXPECT_TRUE(view->tabs()[1]->isSelected());
}

TEST_F(RiChromeTest, HeadingAndPlayerLineNameTheWindowAndThePlayer)
{
    auto *view = header(test::riChromeData(), RiRole::mid);
    EXPECT_EQ(view->heading()->eyebrow()->text(), QStringLiteral("PROFILE · 50-GAME WINDOW"));
    EXPECT_EQ(view->heading()->title()->text(), QStringLiteral("PERFORMANCE WEB"));
    EXPECT_DOUBLE_EQ(*view->heading()->eyebrow()->style().letterSpacing, 3);
    EXPECT_EQ(view->playerLine()->text(), QStringLiteral("NIGHTFALL · LEGEND"));
    // The right column ends at the header's right edge; heading and tabs share the bottom.
    const RiRoleTab *last = view->tabs().last();
    // A point at x = width() lies one past the tab's last pixel, so it equals the header's width
    // only when no margin is left over.
    EXPECT_EQ(last->mapTo(view, QPoint(last->width(), 0)).x(), view->width());
    // QRect::bottom() is the last row inside the rectangle, hence height() - 1 on the tab's side.
    EXPECT_NEAR(view->heading()->geometry().bottom(), last->mapTo(view, QPoint(0, last->height() - 1)).y(), 1);
}

TEST_F(RiChromeTest, ALockedTabShowsThePadlockAndStillSelects)
{
    auto *view = header(test::riChromeData(), RiRole::mid);
    const RiChromeStyle &style = riChromeStyle();
    RiRoleTab *carry = view->tabs()[2];
    ASSERT_TRUE(carry->isLocked());
    ASSERT_NE(carry->lockGlyph(), nullptr);
    EXPECT_EQ(carry->lockGlyph()->color(), style.lockMuted);
    EXPECT_TRUE(carry->options().muted);
    EXPECT_FALSE(view->tabs()[0]->isLocked());
    EXPECT_EQ(view->tabs()[0]->lockGlyph(), nullptr);
    // A role without a sheet is locked.
    EXPECT_TRUE(view->tabs()[3]->isLocked());

    carry->activate();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks.front(), RiRole::carry);
    // The callback only reported the pick; the header gets the new role here, with its data
    // unchanged, and the padlock takes the colour for a selected tab.
    view->setInputs(view->data(), RiRole::carry);
    test::drainEvents();
    EXPECT_TRUE(view->tabs()[2]->isSelected());
    EXPECT_EQ(view->tabs()[2]->lockGlyph()->color(), style.lockOnSelected);

    RoleInsightsData thin = test::riChromeData();
    // Mid keeps its 8 in gamesByRole and so stays at index 0; only the sheet's own gamesInWindow
    // drops to 4. The lock thus follows the sheet's count, where 4 is too few and 8 is enough.
    thin.sheets[RiRole::mid] = test::riSheet(4, 9, 31);
    view->setInputs(thin, RiRole::carry);
    EXPECT_TRUE(view->tabs()[0]->isLocked());
}

TEST_F(RiChromeTest, AFarJumpTravelsAcrossTheTabsAndANeighbourSweepsDirectly)
{
    auto *view = header(test::riChromeData(), RiRole::mid);
    // Mid is tab 0 and soft support tab 3, so the sweep has offlane and carry to cross on its way.
    view->setInputs(view->data(), RiRole::softSupport);
    SweepRelay *relay = view->relay();
    EXPECT_TRUE(relay->isTravelling());
    EXPECT_EQ(relay->travelFrom(), 0);
    EXPECT_EQ(relay->travelTo(), 3);
    EXPECT_TRUE(relay->forward());
    advance(400);
    test::drainEvents();
    // Index 3 to index 2 is a single step to the left, so nothing travels and forward turns false.
    view->setInputs(view->data(), RiRole::carry);
    EXPECT_FALSE(relay->isTravelling());
    EXPECT_FALSE(relay->forward());
    // Direction left when the tab's selection equals the relay's forward flag.
    EXPECT_EQ(view->tabs()[2]->tab().direction, EdgeDirection::Right);
    // With forward false, the selected tab 2 gives true ≠ false and so Right, while the unselected
    // tab 0 gives false = false and so Left.
    EXPECT_EQ(view->tabs()[0]->tab().direction, EdgeDirection::Left);
}

TEST_F(RiChromeTest, TheModeBarCountsTheSheetAndRemembersItsDirection)
{
    std::vector<RiViewMode> modes;
    auto *bar = show(new RiModeBar(RiViewMode::performance, test::riSheet(8, 9, 31),
                                   [&](RiViewMode mode) { modes.push_back(mode); }),
                     QSize(600, 40));
    EXPECT_EQ(bar->chip(RiViewMode::performance)->options().label, QStringLiteral("Performance · 9"));
    EXPECT_EQ(bar->chip(RiViewMode::allStats)->options().label, QStringLiteral("All stats · 31"));
    EXPECT_TRUE(bar->chip(RiViewMode::performance)->isSelected());
    EXPECT_FALSE(bar->chip(RiViewMode::allStats)->options().muted);
    EXPECT_EQ(bar->chip(RiViewMode::performance)->height(), 40);
    // QRect::right() is the last column inside, so one more is taken off to get the true gap: a
    // chip on columns 0 to 99 and the next at 108 give 108 - 99 - 1 = 8.
    EXPECT_EQ(bar->chip(RiViewMode::allStats)->x() - bar->chip(RiViewMode::performance)->geometry().right() - 1, 8);
    EXPECT_TRUE(bar->forward());

    // The selected chip grows from the left while forward, the other from the right.
    bar->setInputs(RiViewMode::allStats, test::riSheet(8, 0, 12));
    EXPECT_TRUE(bar->forward());
    EXPECT_EQ(bar->chip(RiViewMode::allStats)->options().direction, EdgeDirection::Left);
    EXPECT_EQ(bar->chip(RiViewMode::performance)->options().label, QStringLiteral("Performance · 0"));
    // Going back from all stats to performance turns forward off, so the selected chip now grows
    // from the right.
    bar->setInputs(RiViewMode::performance, test::riSheet(8, 0, 12));
    EXPECT_FALSE(bar->forward());
    EXPECT_EQ(bar->chip(RiViewMode::performance)->options().direction, EdgeDirection::Right);
    // The same mode again is no move, so the last direction has to stay. Falling back to true here
    // would swap the sides the chips sweep from.
    bar->setInputs(RiViewMode::performance, test::riSheet(8, 0, 12));
    EXPECT_FALSE(bar->forward());

    // Tapping reports the mode even when it is already selected.
    bar->chip(RiViewMode::performance)->activate();
    bar->chip(RiViewMode::allStats)->activate();
    EXPECT_EQ(modes, (std::vector<RiViewMode>{RiViewMode::performance, RiViewMode::allStats}));
}

TEST(RiBenchmarkSampleTest, DashesEveryFivePixelsCutAtTheEdge)
{
    struct Row {
        double width;
        std::vector<std::pair<double, double>> dashes;
    };
    // A dash starts at each multiple of 5 and is 3 long, cut at the width. At 6 the second dash
    // shrinks to 5–6; at 5 it would start on the edge itself, so it is left out and no dash of
    // zero length appears.
    const Row rows[] = {
        {18, {{0, 3}, {5, 8}, {10, 13}, {15, 18}}},
        {2, {{0, 2}}},
        {5, {{0, 3}}},
        {6, {{0, 3}, {5, 6}}},
        {0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.width);
        std::vector<std::pair<double, double>> found;
        for (const QLineF &dash : RiBenchmarkSamplePainter::dashes(QSizeF(row.width, 2))) {
            // The line runs at half the height: 2 / 2 = 1.
            EXPECT_DOUBLE_EQ(dash.y1(), 1);
            found.emplace_back(dash.x1(), dash.x2());
        }
        EXPECT_EQ(found, row.dashes);
    }
}

TEST_F(RiChromeTest, TheHoverRegionReportsItsKeyThenNone)
{
    std::vector<std::optional<QString>> seen;
    auto *region = show(new RiHoverRegion(QStringLiteral("gpm"), [&](std::optional<QString> key) { seen.push_back(key); },
                                          new QWidget),
                        QSize(80, 30));
    EXPECT_EQ(region->cursor().shape(), Qt::PointingHandCursor);
    // The window may have opened under the pointer.
    seen.clear();
    // The three points are the local, window and global positions. sendEvent delivers at once, so
    // seen can be read without running the event loop.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(region, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(region, &leave);
    // Leaving reports nullopt, which stays distinct from a key that happens to be an empty string.
    EXPECT_EQ(seen, (std::vector<std::optional<QString>>{QStringLiteral("gpm"), std::nullopt}));
}

TEST(RiBackdropTest, AnAccentGlowAtTheTopFadesOutBelowAFifth)
{
    QImage image(400, 300, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Clearing it first means that each alpha read below
    // comes from the backdrop alone.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        RiBackdropPainter().paint(painter, image.size());
    }
    // Read only after the painter's scope has closed. The alpha expected here works out at about
    // 18.6 of 255.
    const QColor top = image.pixelColor(200, 0);
    // At the top centre: 0.2875 of the way to the 0.6 stop, so 0.14 × 0.52 of the accent.
    EXPECT_NEAR(top.alpha(), 0.14 * (1 - 0.2875 / 0.6) * 255, 2);
    EXPECT_GT(top.blue(), top.red());
    EXPECT_EQ(image.pixelColor(200, 70).alpha(), 0);
    // Columns 10 and 389 mirror each other in an image 400 wide, as 10 + 389 = 399.
    EXPECT_EQ(image.pixelColor(10, 20).alpha(), image.pixelColor(389, 20).alpha());
    EXPECT_GT(image.pixelColor(200, 20).alpha(), image.pixelColor(200, 40).alpha());
}

TEST(RiGemTest, ADiamondAsWideAsTheTurnedSquare)
{
    const RiGem gem(0xFF5ABF85, 7);
    // The diagonal of a square of side 7 is 7 × √2 ≈ 9.9, which rounds up to 10.
    EXPECT_EQ(gem.sizeHint(), QSize(10, 10));
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        RiGem::paint(painter, QPointF(10, 10), 7, 0xFF5ABF85);
    }
    EXPECT_EQ(image.pixelColor(10, 10).rgba(), 0xFF5ABF85u);
    // The diamond reaches 4.95 from its centre, measured as |dx| + |dy|. The middle of pixel (6,
    // 6) is 3.5 + 3.5 = 7 away and stays empty, while that of (6, 10) is 3.5 + 0.5 = 4 away and is
    // covered. An unturned square would reach into (6, 6).
    EXPECT_EQ(image.pixelColor(6, 6).alpha(), 0);
    EXPECT_GT(image.pixelColor(6, 10).alpha(), 0);
}

} // namespace
