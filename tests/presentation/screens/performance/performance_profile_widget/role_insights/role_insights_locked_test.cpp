/*
 * Checks the locked role insights panel, whose sentence and meter count games towards an unlock
 * threshold, and the path that draws its padlock. The widget tests build the view from a role, a
 * game count, the threshold and the size of the match window, show it through the fixture, then
 * read back its texts, meter and child positions. The lock painter is tested by itself as plain
 * geometry, with no widget shown.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/locked/role_insights_locked.h"
#include "presentation/widgets/custom/perf_meter.h"
#include "presentation/widgets/display/display_text.h"

#include "../../../../widgets/custom/perf_skin_fixture.h"

using namespace kestrevan;

namespace {

class RoleInsightsLockedTest : public test::PerfSkinFixture {};

struct LockedRow {
    RiRole role;
    int games;
    int minGames;
    const char *body;
    // Expected filled share of the meter, from 0 to 1.
    double meter;
};

TEST_F(RoleInsightsLockedTest, TheSentenceAndMeterCountTheQualifyingGames)
{
    // With no games the sentence names the role instead of counting. Past the threshold the "more
    // to go" part disappears and the meter stops at 1 rather than 12 / 5 = 2.4. A threshold of 0
    // gives an empty meter, not a division by zero.
    const LockedRow rows[] = {
        {RiRole::carry, 0, 5, "No Carry games in your last 50 matches. Role insights unlock at 5 games.", 0},
        {RiRole::carry, 4, 5,
         "4 of 5 qualifying games in your last 50 matches. Role insights unlock at 5 games, 1 more to go.", 0.8},
        {RiRole::mid, 3, 5,
         "3 of 5 qualifying games in your last 50 matches. Role insights unlock at 5 games, 2 more to go.", 0.6},
        // No sheet, but the role distribution shows more than enough games.
        {RiRole::offlane, 12, 5, "12 of 5 qualifying games in your last 50 matches. Role insights unlock at 5 games.", 1},
        {RiRole::hardSupport, 3, 0, "3 of 0 qualifying games in your last 50 matches. Role insights unlock at 0 games.", 0},
    };
    for (const LockedRow &row : rows) {
        SCOPED_TRACE(row.body);
        auto *view = show(new RoleInsightsLocked(row.role, row.games, row.minGames, 50), QSize(1000, 700));
        EXPECT_EQ(view->bodyText()->text(), QString::fromUtf8(row.body));
        EXPECT_EQ(view->titleText()->text(), RiRoleX::label(row.role) + QStringLiteral(" insights locked"));
        EXPECT_DOUBLE_EQ(view->meter()->fillFraction(), row.meter);
        EXPECT_TRUE(view->meter()->options().ticks.isEmpty());
    }
}

TEST_F(RoleInsightsLockedTest, APadlockOverCentredTextsAndA260PixelMeter)
{
    auto *view = show(new RoleInsightsLocked(RiRole::carry, 2, 5, 50), QSize(1000, 500));
    // The window is 500 px tall, so the minimum height has to hold even when less room is asked
    // for.
    EXPECT_GE(view->minimumHeight(), 600);
    const QWidget *padlock = view->findChild<QWidget *>(QStringLiteral("ri-locked-padlock"));
    ASSERT_NE(padlock, nullptr);
    EXPECT_EQ(padlock->size(), QSize(48, 48));
    EXPECT_EQ(view->meter()->width(), 260);
    EXPECT_EQ(view->meter()->height(), 4);
    EXPECT_LE(view->bodyText()->sizeHint().width(), 420);
    // Mapping into the view's coordinates makes the check independent of how deeply a child is
    // nested.
    const auto centreX = [view](const QWidget *child) { return child->mapTo(view, child->rect().center()).x(); };
    EXPECT_NEAR(centreX(padlock), 500, 1);
    EXPECT_NEAR(centreX(view->meter()), 500, 1);
    // Top to bottom: padlock, 16, title, 8, body, 16, meter.
    const auto top = [view](const QWidget *child) { return child->mapTo(view, QPoint(0, 0)).y(); };
    EXPECT_EQ(top(view->titleText()), top(padlock) + 48 + 16);
    EXPECT_EQ(top(view->bodyText()), top(view->titleText()) + view->titleText()->height() + 8);
    EXPECT_EQ(top(view->meter()), top(view->bodyText()) + view->bodyText()->height() + 16);
}

TEST(RoleInsightsLockPainterTest, ShackleBodyAndKeyholeOnA48UnitGrid)
{
    const QPainterPath path = RoleInsightsLockPainter::path(QSizeF(48, 48));
    // Shackle top at y − 14, body from cx − 13 to cx + 13 and down to y + 18 (cx 24, y 22).
    EXPECT_EQ(path.boundingRect(), QRectF(11, 8, 26, 32));
    // The stroke scales with the box: 2 at 48, doubled at 96.
    EXPECT_DOUBLE_EQ(RoleInsightsLockPainter::strokeWidth(QSizeF(48, 48)), 2);
    EXPECT_DOUBLE_EQ(RoleInsightsLockPainter::strokeWidth(QSizeF(96, 96)), 4);
}

} // namespace
