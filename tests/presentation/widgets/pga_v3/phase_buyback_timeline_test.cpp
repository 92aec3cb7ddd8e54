/*
 * Checks a timeline that marks deaths by their buyback state, with time labels, a legend and a
 * hover card. The rules come first as plain functions: state and text of a death, the left edge of
 * a label, and the lane each label goes to. The widget cases then check how those results become
 * geometry, using the Track that trackFor() computes for a width, whose positions count from the
 * start of the track and not from the widget's edge. Hover changes are gathered during one turn of
 * the event loop and applied together, so those cases drain the loop before looking at the card.
 */
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_legend.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_marker.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_rules.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"

#include "core/theme/color_tokens.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include "pga_v3_test_fixture.h"
#include "wait.h"

#include <QImage>
#include <QPainter>

using namespace kestrevan;

namespace {

// With both flags left out, the death counts as exposed.
DeathLog buybackDeath(qint64 time, bool had = false, bool used = false)
{
    DeathLog death;
    death.deathTime = time;
    death.hadBuyback = had;
    death.usedBuyback = used;
    return death;
}

} // namespace

TEST(PhaseBuybackRulesTest, StateAndHoverText)
{
    // A used buyback outranks the flag for having had one: the second and third rows differ in
    // that flag and still give the same state and text. Times are seconds, so 2052 is 34 x 60 +
    // 12.
    const struct {
        DeathLog death;
        BuybackDeathState state;
        const char *text;
    } rows[] = {
        {buybackDeath(2052, true), BuybackDeathState::ready, "34:12 · died with buyback ready"},
        {buybackDeath(2465, false, true), BuybackDeathState::used, "41:05 · died and bought back"},
        {buybackDeath(2465, true, true), BuybackDeathState::used, "41:05 · died and bought back"},
        {buybackDeath(1800), BuybackDeathState::exposed, "30:00 · died without buyback gold"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(buybackDeathState(row.death), row.state);
        EXPECT_EQ(buybackHoverText(row.death), QString::fromUtf8(row.text));
    }
}

TEST(PhaseBuybackRulesTest, LabelLeftIsCentredAndPushedInsideTheTrack)
{
    const struct {
        const char *name;
        // Left is x - w / 2, held between 0 and track - w: 100 - 20 = 80, 5 - 20 becomes 0, and
        // 275 becomes 300 - 40 = 260. For a label wider than the track the upper limit is -100,
        // and the start wins.
        double x, w, track, left;
    } rows[] = {
        {"centred", 100, 40, 300, 80},
        {"pushed in at the start", 5, 40, 300, 0},
        {"pushed in at the end", 295, 40, 300, 260},
        {"wider than the track", 150, 400, 300, 0},
    };
    for (const auto &row : rows)
        EXPECT_DOUBLE_EQ(buybackLabelLeft(row.x, row.w, row.track), row.left) << row.name;
}

TEST(PhaseBuybackRulesTest, LabelLanesKeepSixPixelsAndAlwaysLabelBothEnds)
{
    using Lanes = QList<std::optional<int>>;
    // The first and last deaths by x get their labels before those between them. With labels at
    // [80, 120], [81, 121] and [82, 122], the first takes lane 0, the last finds that taken and
    // moves to lane 1, and the middle one has no lane left. Results come back in list order, even
    // where the list is not sorted by x.
    const struct {
        const char *name;
        QList<double> xs;
        QList<double> widths;
        Lanes lanes;
    } rows[] = {
        {"none", {}, {}, {}},
        {"one death under the track", {120}, {40}, {0}},
        {"two far apart share lane 0", {40, 260}, {40, 40}, {0, 0}},
        // Labels [80, 120] and [126, 166]: 6 px apart fit one lane; 5.9 px do not.
        {"6 px apart", {100, 146}, {40, 40}, {0, 0}},
        {"5.9 px apart", {100, 145.9}, {40, 40}, {0, 1}},
        {"three crowded: the middle loses its label", {100, 101, 102}, {40, 40, 40}, {0, std::nullopt, 1}},
        {"ordered by x, not by list", {102, 100, 101}, {40, 40, 40}, {1, 0, std::nullopt}},
        {"same x keeps list order", {100, 100}, {40, 40}, {0, 1}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(buybackLabelLanes(row.xs, row.widths, 300), row.lanes) << row.name;
}

namespace {

class PhaseBuybackTimelineTest : public test::PgaV3KitTest {
protected:
    static DisplayText *label(QWidget &timeline, int i)
    {
        // Found by object name, where the number is the index of the death in the list given to
        // the timeline.
        return timeline.findChild<DisplayText *>(QStringLiteral("bb-time-%1").arg(i));
    }
    static QWidget *box(QWidget &timeline, int i)
    {
        return timeline.findChild<QWidget *>(QStringLiteral("bb-marker-%1").arg(i));
    }
};

} // namespace

TEST_F(PhaseBuybackTimelineTest, AxisTicksAndEndsOfTheTrack)
{
    PhaseBuybackTimeline timeline({buybackDeath(1800), buybackDeath(2800, true)}, 1800, 2701);
    // The middle tick falls on 2250.5 s and shows 37:30, so the half second is dropped.
    EXPECT_EQ(timeline.axisTexts(), (QStringList{"30:00", "37:30", "45:01"}));

    // The track keeps half a hover box clear at each end, so the end markers show whole.
    layOut(timeline, 418);
    const PhaseBuybackTimeline::Track track = timeline.trackFor(418);
    EXPECT_EQ(track.left, 9);
    EXPECT_EQ(track.width, 400);
    // 418 px less 9 at each end leaves 400. The second death, at 2800 s, lies past the end at 2701
    // and is held at the track's end.
    EXPECT_EQ(track.xs, (QList<double>{0, 400}));
    // The label at the start starts at the track's start; the one past the end ends at its end.
    EXPECT_EQ(label(timeline, 0)->x(), 9);
    // The label's right edge should be at 9 + 400 = 409; widgets sit on whole pixels, hence the
    // tolerance.
    EXPECT_NEAR(label(timeline, 1)->x() + track.labelWidths.at(1), 409, 1);
    EXPECT_EQ(box(timeline, 0)->geometry(), QRect(0, 0, 18, 18));
    // The 18 px box is centred on its point: 9 + 400 - 9 = 400, which ends exactly at the widget's
    // 418.
    EXPECT_EQ(box(timeline, 1)->geometry(), QRect(400, 0, 18, 18));

    // A duration equal to the start spans 1 s rather than dividing by zero.
    PhaseBuybackTimeline flat({buybackDeath(1801)}, 1800, 1800);
    // 318 - 18 = 300 px now stand for 1 s, so a death 1 s after the start lands at the far end.
    EXPECT_EQ(flat.trackFor(318).xs, QList<double>{300});
}

TEST_F(PhaseBuybackTimelineTest, OneLaneLeavesTheTrackAtTheTopAndTheUpperLaneMovesItDown)
{
    PhaseBuybackTimeline one({buybackDeath(2400)}, 1800, 3000);
    const PhaseBuybackTimeline::Track single = one.trackFor(400);
    EXPECT_EQ(single.lanes, QList<std::optional<int>>{0});
    EXPECT_EQ(single.lift, 0);
    EXPECT_EQ(single.centerY(), 9);
    // 18 px of marker box and 2 px of space come before the label, which makes up the 20.
    EXPECT_DOUBLE_EQ(single.height(), single.labelHeight + 20);

    // 10 s out of 1200 is about 3 px on a 382 px track, so the two labels overlap and the second
    // needs the upper lane.
    PhaseBuybackTimeline crowded({buybackDeath(2400), buybackDeath(2410)}, 1800, 3000);
    layOut(crowded, 400);
    const PhaseBuybackTimeline::Track two = crowded.trackFor(400);
    EXPECT_EQ(two.lanes, (QList<std::optional<int>>{0, 1}));
    // The upper label and 2 px below it push the track down by this much, and the markers and the
    // lower labels move with it.
    EXPECT_DOUBLE_EQ(two.lift, two.labelHeight + 2);
    EXPECT_EQ(label(crowded, 1)->y(), 0) << "lane 1 over the track";
    EXPECT_EQ(label(crowded, 0)->y(), qRound(two.lift + 20)) << "lane 0 under the markers";
    EXPECT_EQ(box(crowded, 0)->y(), qRound(two.lift));
}

TEST_F(PhaseBuybackTimelineTest, MarkersExtentsOnTheTrackAndInTheLegend)
{
    // For a base size of 10, the outline adds 2 px on each side, giving 14. The used marker is 17
    // with or without it, so its extent does not depend on that flag.
    const struct {
        BuybackDeathState state;
        bool outlined;
        double extent;
        QRgb color;
    } rows[] = {
        {BuybackDeathState::ready, false, 10, tokens::positive},
        {BuybackDeathState::exposed, false, 10, tokens::danger},
        {BuybackDeathState::used, false, 17, tokens::accent},
        {BuybackDeathState::ready, true, 14, tokens::positive},
        {BuybackDeathState::exposed, true, 14, tokens::danger},
        {BuybackDeathState::used, true, 17, tokens::accent},
    };
    for (const auto &row : rows) {
        PhaseBuybackMarker marker(row.state, 10, row.outlined);
        EXPECT_EQ(marker.extent(), row.extent);
        EXPECT_EQ(marker.color(), row.color);
        EXPECT_EQ(marker.sizeHint(), QSize(int(row.extent), int(row.extent)));
    }

    // The used marker paints its ring outside the square; the halo covers the track colour.
    PhaseBuybackMarker used(BuybackDeathState::used, 10, true);
    // 17 x 17 px, so the middle pixel is (8, 8) and row 0 is the outermost one.
    used.resize(used.sizeHint());
    QImage image(used.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    used.render(&image);
    EXPECT_EQ(image.pixel(8, 8), tokens::accent) << "the fill in the middle";
    EXPECT_GT(qAlpha(image.pixel(8, 0)), 0) << "the ring near the edge";

    const BuybackMarkerPainter a{tokens::positive, 10, true, false};
    EXPECT_FALSE(a.shouldRepaint(a));
    // A different second value alone asks for no repaint; a change of colour or of either flag
    // does.
    EXPECT_FALSE((BuybackMarkerPainter{tokens::positive, 12, true, false}.shouldRepaint(a)));
    EXPECT_TRUE((BuybackMarkerPainter{tokens::danger, 10, true, false}.shouldRepaint(a)));
    EXPECT_TRUE((BuybackMarkerPainter{tokens::positive, 10, false, false}.shouldRepaint(a)));
    EXPECT_TRUE((BuybackMarkerPainter{tokens::positive, 10, true, true}.shouldRepaint(a)));
}

TEST_F(PhaseBuybackTimelineTest, LegendCountsEachKindAndShowsTheUsedMarkerOnlyWhenUsed)
{
    PhaseBuybackLegend legend({buybackDeath(1900, true), buybackDeath(2000, true), buybackDeath(2100)});
    // The used entry puts its count before the word, the reverse of the other two.
    EXPECT_EQ(legend.entryTexts(), (QList<QStringList>{{"Buyback ready", "2"}, {"No buyback", "1"}, {"0", "used"}}));
    QWidget *usedEntry = legend.findChild<QWidget *>(QStringLiteral("bb-legend-used"));
    ASSERT_NE(usedEntry, nullptr);
    // The entry stays in place when nothing was bought back; just its marker is left out.
    EXPECT_EQ(usedEntry->findChild<PhaseBuybackMarker *>(), nullptr);
    EXPECT_NE(legend.findChild<QWidget *>(QStringLiteral("bb-legend-ready"))->findChild<PhaseBuybackMarker *>(),
              nullptr);

    PhaseBuybackLegend bought({buybackDeath(1900, true, true)});
    // A death with both flags set is counted once, as used, and so does not raise the ready count.
    EXPECT_EQ(bought.entryTexts(), (QList<QStringList>{{"Buyback ready", "0"}, {"No buyback", "0"}, {"1", "used"}}));
    auto *marker = bought.findChild<QWidget *>(QStringLiteral("bb-legend-used"))->findChild<PhaseBuybackMarker *>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->extent(), 17);

    // Narrow: the entries wrap, each line at the right end.
    layOut(bought, bought.sizeHint().width());
    // At its hinted width the legend fits on one line; half of that forces a wrap, which must show
    // as extra height.
    const int oneLine = bought.height();
    layOut(bought, bought.sizeHint().width() / 2);
    EXPECT_GT(bought.height(), oneLine);
}

TEST_F(PhaseBuybackTimelineTest, HoverChangesOfOneTurnEndInOneRebuildWithTheCardOnTheNewMarker)
{
    QWidget window;
    window.resize(800, 400);
    auto *timeline = new PhaseBuybackTimeline({buybackDeath(2000, true), buybackDeath(2600, false, true)}, 1800,
                                              3000, &window);
    // Placed 200 px down, so the card fits above a marker and its position is not altered by the
    // window's top edge.
    timeline->setGeometry(100, 200, 500, timeline->heightForWidth(500));
    window.show();

    enter(*box(*timeline, 0));
    EXPECT_EQ(timeline->hoverCard(), nullptr) << "one turn late";
    test::drainEvents();
    ASSERT_NE(timeline->hoverCard(), nullptr);
    EXPECT_EQ(timeline->hoverRebuilds(), 1);
    EXPECT_EQ(timeline->hoverCard()->objectName(), QStringLiteral("bb-hover-card"));
    // 2000 s is 33 min and 20 s.
    EXPECT_EQ(timeline->hoverCard()->texts(), QStringList{"33:20 · died with buyback ready"});
    // Centred over the marker's box, its bottom 8 px above it, in the window.
    const QRect card = timeline->hoverCard()->geometry();
    const QRect markerBox(box(*timeline, 0)->mapTo(&window, QPoint(0, 0)), QSize(18, 18));
    EXPECT_EQ(card.bottom() + 1, markerBox.top() - 8);
    EXPECT_NEAR(card.center().x(), markerBox.center().x(), 1);
    // The measured area is the window's, in the hover box's coordinates.
    EXPECT_EQ(timeline->measuredBounds(), QRectF(QPointF(-markerBox.topLeft()), QSizeF(800, 400)));

    // Out of one and into the other within one turn: one rebuild, the card on the new marker.
    leave(*box(*timeline, 0));
    enter(*box(*timeline, 1));
    test::drainEvents();
    // Handling the leave at once would have closed the card and built it again, giving one rebuild
    // more.
    EXPECT_EQ(timeline->hoverRebuilds(), 2);
    ASSERT_NE(timeline->hoverCard(), nullptr);
    EXPECT_EQ(timeline->hoverCard()->texts(), QStringList{"43:20 · died and bought back"});

    // A late leave from the first marker changes nothing.
    leave(*box(*timeline, 0));
    // The hover belongs to marker 1 by now, so a leave from marker 0 must not queue a change that
    // would close the new card.
    EXPECT_FALSE(timeline->pendingHover().has_value());

    leave(*box(*timeline, 1));
    ASSERT_NE(timeline->hoverCard(), nullptr) << "until the turn ends";
    test::drainEvents();
    EXPECT_EQ(timeline->hoverCard(), nullptr);
    // One rebuild each for the first enter, the move across and the final leave; the late leave
    // added none.
    EXPECT_EQ(timeline->hoverRebuilds(), 3);
}

TEST_F(PhaseBuybackTimelineTest, NearTheWindowsEdgesTheCardStaysFourPixelsInside)
{
    QWidget window;
    // The death falls on the start of the axis, so its marker box begins at the window's left
    // edge.
    auto *timeline = new PhaseBuybackTimeline({buybackDeath(1800, true)}, 1800, 3000, &window);
    timeline->setGeometry(0, 0, 300, timeline->heightForWidth(300));
    window.resize(300, 100);
    window.show();
    // At the track's start the card would leave the window on the left: it stays 4 px inside.
    enter(*box(*timeline, 0));
    // The card is measured and placed during this turn, so its position can be read only
    // afterwards.
    test::drainEvents();
    ASSERT_NE(timeline->hoverCard(), nullptr);
    // Centred on a marker at x = 9, a card wider than 18 px would start left of the window.
    EXPECT_EQ(timeline->hoverCard()->x(), 4);
    // The top of the window keeps it 4 px inside too, over the marker.
    EXPECT_EQ(timeline->hoverCard()->y(), 4);
}
