/*
 * Checks the faction win-rate card and the liquid spheres in its two tiles: texts, order and
 * colours, the limits of the percent, the height of the surface, the animation and the label font.
 * The helper card() builds a card from two rates and four counts and shows it at 900 by 400 px,
 * and the tests read it through its accessors. The sphere figures come from the rates and the
 * chips from the counts, so the two need not agree. Animation is driven with the fixture's
 * advance(), and setLifecycle() plays the app going to the background and coming back.
 */
#include "core/theme/bundled_fonts.h"
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/faction_winrate_card.h"
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/liquid_sphere.h"

#include "../../../widgets/custom/perf_skin_fixture.h"

#include <QFontInfo>

using namespace kestrevan;

namespace {

// Expected colours as opaque 0xAARRGGBB values, spelled out here and not read from the theme.
constexpr QRgb kFactionSlate = 0xFF64748B;
constexpr QRgb kFactionRadiant = 0xFF44D37A;
constexpr QRgb kFactionDire = 0xFFD43A3A;

class FactionWinrateCardTest : public test::PerfSkinFixture {
protected:
    // The counts are wins and then losses, first for radiant, then for dire.
    FactionWinrateCard *card(int radiantRate, int direRate, int rw, int rl, int dw, int dl)
    {
        return show(new FactionWinrateCard(radiantRate, direRate, rw, rl, dw, dl), QSize(900, 400));
    }

    // Left to right in the card.
    static int xIn(const QWidget *widget, const QWidget *card) { return widget->mapTo(card, QPoint(0, 0)).x(); }
};

TEST_F(FactionWinrateCardTest, TheTilesMirrorEachOtherAndThePillSumsAllFourCounts)
{
    FactionWinrateCard *c = card(59, 41, 10, 7, 4, 6);
    // 10 + 7 + 4 + 6 = 27. The label carries its own two leading spaces.
    EXPECT_EQ(c->pill()->texts(), QStringList({QStringLiteral("27"), QStringLiteral("  MATCHES")}));

    FactionTile *radiant = c->radiantTile();
    FactionTile *dire = c->direTile();
    EXPECT_LT(xIn(radiant, c), xIn(dire, c));
    // Radiant: sphere, then chips, labels first. Dire: chips, then sphere, counts first.
    EXPECT_LT(xIn(radiant->sphereColumn(), c), xIn(radiant->chipColumn(), c));
    EXPECT_GT(xIn(dire->sphereColumn(), c), xIn(dire->chipColumn(), c));
    EXPECT_EQ(radiant->winsChip()->texts(), QStringList({QStringLiteral("WINS"), QStringLiteral("10")}));
    EXPECT_EQ(radiant->lossesChip()->texts(), QStringList({QStringLiteral("LOSSES"), QStringLiteral("7")}));
    // Wins and losses of this side added up: 10 + 7 here, 4 + 6 for dire.
    EXPECT_EQ(radiant->matchesChip()->texts(), QStringList({QStringLiteral("MATCHES"), QStringLiteral("17")}));
    EXPECT_EQ(dire->winsChip()->texts(), QStringList({QStringLiteral("4"), QStringLiteral("WINS")}));
    EXPECT_EQ(dire->lossesChip()->texts(), QStringList({QStringLiteral("6"), QStringLiteral("LOSSES")}));
    EXPECT_EQ(dire->matchesChip()->texts(), QStringList({QStringLiteral("10"), QStringLiteral("MATCHES")}));
    EXPECT_EQ(radiant->label()->texts(), QStringList({QStringLiteral("RADIANT")}));
    EXPECT_EQ(dire->label()->texts(), QStringList({QStringLiteral("DIRE")}));

    // Wins in the side's colour; losses in slate on both sides.
    EXPECT_EQ(radiant->winsChip()->color(), kFactionRadiant);
    EXPECT_EQ(dire->winsChip()->color(), kFactionDire);
    EXPECT_EQ(radiant->lossesChip()->color(), kFactionSlate);
    EXPECT_EQ(dire->lossesChip()->color(), kFactionSlate);
    EXPECT_EQ(radiant->sphere()->figureText(), QStringLiteral("59%"));
    // 4 wins in 10 matches would be 40%, so the figure follows the rate passed in and not the
    // counts.
    EXPECT_EQ(dire->sphere()->figureText(), QStringLiteral("41%"));
    // The two tiles share the width left after the gap between them.
    EXPECT_NEAR(radiant->width(), dire->width(), 1);
}

TEST_F(FactionWinrateCardTest, WithoutStatisticsEverythingShowsZero)
{
    FactionWinrateCard *c = card(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(c->pill()->texts().first(), QStringLiteral("0"));
    for (FactionTile *tile : {c->radiantTile(), c->direTile()}) {
        EXPECT_EQ(tile->sphere()->figureText(), QStringLiteral("0%"));
        // Uses contains() because the count comes second on the radiant chips and first on the
        // dire ones.
        EXPECT_TRUE(tile->winsChip()->texts().contains(QStringLiteral("0")));
        EXPECT_TRUE(tile->lossesChip()->texts().contains(QStringLiteral("0")));
        EXPECT_TRUE(tile->matchesChip()->texts().contains(QStringLiteral("0")));
    }
}

TEST_F(FactionWinrateCardTest, TheSphereClampsItsPercentAndTheSurfaceFollowsIt)
{
    struct Case {
        double percent;
        const char *figure;
        double level; // the resting surface without bob, on a 100 px canvas
    };
    // The level is measured down from the top and is 100 minus the clamped percent: 59 gives 41,
    // 120 is held at 100 and gives 0, -5 is held at 0 and gives 100.
    const Case cases[] = {{120, "100%", 0}, {100, "100%", 0}, {59, "59%", 41}, {0, "0%", 100}, {-5, "0%", 100}};
    for (const Case &c : cases) {
        LiquidSphere sphere(c.percent, 0xFF84D3A2, kFactionRadiant, 104);
        EXPECT_EQ(sphere.figureText(), QString::fromLatin1(c.figure)) << c.percent;
        LiquidPainter liquid = sphere.liquid();
        // The bob shifts the resting level, so it has to be zero for the plain levels in the table
        // to match.
        liquid.bob = 0;
        EXPECT_NEAR(liquid.restingLevel(100), c.level, 1e-9) << c.percent;
    }
    // At 0 the surface sits at the bottom and swings by the amplitude; the bob moves it 0.4 A.
    LiquidPainter empty{0, 0, 1, 0, 0};
    // The amplitude is 3.5 px on a 100 px canvas. A bob of 1 adds 0.4 * 3.5 = 1.4, which puts the
    // resting surface at 101.4, just below the bottom edge.
    EXPECT_DOUBLE_EQ(LiquidPainter::amplitude(100), 3.5);
    EXPECT_DOUBLE_EQ(empty.restingLevel(100), 100 + 0.4 * 3.5);
    empty.bob = 0;
    // x = 25 on a canvas 100 px wide is a quarter of the wave, where the sine is 1, so the surface
    // lies one whole amplitude below the resting 100.
    EXPECT_NEAR(empty.surfaceAt(25, QSizeF(100, 100)), 100 + 3.5, 1e-9) << "a quarter wave is the crest's lowest";
    // With the bob back at 0 the two painters differ in their second field alone, and that is
    // enough for a repaint.
    EXPECT_TRUE(empty.shouldRepaint(LiquidPainter{0, 0.1, 0, 0, 0}));
    EXPECT_FALSE(empty.shouldRepaint(empty));
}

TEST_F(FactionWinrateCardTest, SphereFramesStopInTheBackgroundAndStartAgainOnReturn)
{
    FactionWinrateCard *c = card(59, 41, 10, 7, 4, 6);
    LiquidSphere *sphere = c->radiantTile()->sphere();
    ASSERT_TRUE(sphere->isAnimating());
    const int before = sphere->frameCount();
    advance(500);
    EXPECT_GT(sphere->frameCount(), before);
    // Kept to show that the wave stands still while hidden and does not jump ahead by the 2000 ms
    // that pass below.
    const double wave = sphere->liquid().phase;

    setLifecycle(LifecycleState::Hidden);
    EXPECT_FALSE(sphere->isAnimating());
    const int hidden = sphere->frameCount();
    advance(2000);
    EXPECT_EQ(sphere->frameCount(), hidden) << "no frames in the background";
    EXPECT_DOUBLE_EQ(sphere->liquid().phase, wave);

    setLifecycle(LifecycleState::Resumed);
    EXPECT_TRUE(sphere->isAnimating());
    advance(500);
    EXPECT_GT(sphere->frameCount(), hidden);

    // The wave runs 0 → 1 in 4 s; the bob swings −1 → 1 in 3 s and back.
    LiquidSphere fresh(50, 0xFF84D3A2, kFactionRadiant, 104);
    advance(1000);
    // 1000 of 4000 ms is a quarter of the wave. The phase is in radians, so it is 0.25 * 2 * pi,
    // about 1.57.
    EXPECT_NEAR(fresh.liquid().phase, 0.25 * 2 * 3.14159265358979, 0.05);
    // A third of the 3000 ms swing, which covers a distance of 2: -1 + 2/3, about -0.33.
    EXPECT_NEAR(fresh.liquid().bob, -1 + 2.0 / 3, 0.05);
    advance(2000);
    // 3000 ms in all, the top of the swing.
    EXPECT_NEAR(fresh.liquid().bob, 1, 0.05);
    advance(1500);
    // 4500 ms in all: 1500 ms into the way back from 1 to -1, so halfway, at 0.
    EXPECT_NEAR(fresh.liquid().bob, 0, 0.05);
}

TEST_F(FactionWinrateCardTest, SmallLabelsAreSetInRobotoMono)
{
    // Without the bundled files registered, QFontInfo could report a substitute family and the
    // checks on it would fail.
    registerBundledFonts();
    FactionWinrateCard *c = card(59, 41, 10, 7, 4, 6);
    const QList<TextStyle> chip = c->radiantTile()->winsChip()->styles();
    const QList<TextStyle> pill = c->pill()->styles();
    struct Case {
        TextStyle style;
        int weight;
    };
    // The label is the first text on a radiant chip but the last on the pill, where the count
    // leads.
    const Case cases[] = {{chip.first(), 600}, {c->radiantTile()->matchesChip()->styles().first(), 500}, {pill.last(), 500}};
    for (const Case &k : cases) {
        EXPECT_EQ(k.style.family, fonts::kRobotoMono);
        EXPECT_EQ(k.style.weight, k.weight);
        // The style only says which font was asked for; QFontInfo tells which one Qt resolved it
        // to.
        const QFontInfo info(k.style.font());
        EXPECT_EQ(info.family(), fonts::kRobotoMono) << "not a fallback family";
        EXPECT_EQ(info.weight(), k.weight);
    }
}

} // namespace
