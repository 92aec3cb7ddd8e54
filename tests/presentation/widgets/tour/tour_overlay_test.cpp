/*
 * Drives a real tour provider and checks what the overlay above a test window draws, which presses
 * it takes and how it moves the tour on. Tests attach widgets to keys in the provider's anchor
 * registry and step the provider; the overlay follows, and once the events are drained its holes,
 * card and arrow can be read. Waiting, scrolling and the glow run on a manual clock moved by
 * advance(), so timing is exact. In the other direction, card buttons act on the provider and send
 * navigation through the go callback, which records into locations. The rectangle helpers are
 * static and are tested without a window.
 */
#include "presentation/widgets/tour/tour_overlay.h"

#include "core/tour/tour_copy.h"
#include "core/tour/tour_stops.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/motion/lifecycle_ticker_mode.h"
#include "presentation/widgets/tour/tour_cards.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// A white surface that counts the presses it gets.
class WhiteBox final : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
    // The event stays accepted, so a press on the anchor does not travel on to the page, its
    // parent. Each counter therefore stands for its own box.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

QList<CustomButton *> buttonsOf(QWidget *card)
{
    // Null gives an empty list, so a test without a card fails on the comparison of labels instead
    // of crashing.
    return card ? card->findChildren<CustomButton *>() : QList<CustomButton *>{};
}

QStringList labelsOf(QWidget *card)
{
    QStringList labels;
    for (CustomButton *button : buttonsOf(card))
        labels << button->text();
    return labels;
}

CustomButton *buttonLabelled(QWidget *card, const QString &label)
{
    for (CustomButton *button : buttonsOf(card))
        if (button->text() == label)
            return button;
    return nullptr;
}

// The overlay over a white page in a 1000×700 window, on the manual clock, with a real provider.
class TourOverlayTest : public test::MotionTest {
protected:
    TourOverlayTest()
    {
        // The copy is loaded for the whole process, so later fixtures skip this. The wait must
        // come before the block ends, because the callback writes to a local.
        if (!TourCopy::isLoaded()) {
            bool answered = false;
            TourCopy::load(nullptr, [&](const std::exception_ptr &) { answered = true; });
            EXPECT_TRUE(test::waitUntil([&] { return answered; }));
        }
        host.resize(1000, 700);
        page = new WhiteBox(&host);
        page->setGeometry(host.rect());
        anchor = new WhiteBox(page);
        anchor->setGeometry(100, 100, 200, 40);
        TourOverlayServices services;
        services.tour = &tour;
        services.go = [this](const QString &location) { locations << location; };
        // Created after the page and under the same parent, so it is stacked above the page.
        overlay = new TourOverlay(std::move(services), &host);
        overlay->setGeometry(host.rect());
        host.show();
        test::drainEvents();
    }

    void attach(const TourAnchorKey &key, QWidget *element = nullptr)
    {
        tour.anchors().attach(element ? element : anchor, key);
    }

    // Starts the tour and walks to stop `index`.
    void goToStop(int index)
    {
        // Expects no tour to be running, so that maybeStart begins at stop 0 and each next() moves
        // one stop. Tests that loop over stops call skip() first for this reason.
        tour.maybeStart();
        for (int i = 0; i < index; ++i)
            tour.next();
        test::drainEvents();
    }

    // Walks to the stop and lets a missing anchor's wait run out.
    void showStop(int index)
    {
        goToStop(index);
        // The overlay gives up on a missing anchor after 6000 ms; the extra 100 puts the clock
        // clearly past that.
        advance(6100);
        test::drainEvents();
    }

    // Grabs the whole window with its children, so the result is the page as seen through the
    // overlay. The coordinates match the host's as long as the device pixel ratio is 1.
    QRgb pixel(int x, int y) { return host.grab().toImage().pixel(x, y); }

    // Declared before host because members are destroyed in reverse order: the host deletes the
    // overlay while the provider and the locations it refers to still exist.
    TourProvider tour{nullptr, [](const QString &, const QVariantMap &) {}};
    QStringList locations;
    QWidget host;
    WhiteBox *page = nullptr;
    WhiteBox *anchor = nullptr;
    TourOverlay *overlay = nullptr;
};

TEST_F(TourOverlayTest, WithoutATourItDrawsNothingAndLetsEveryPressThrough)
{
    EXPECT_FALSE(overlay->shownStop());
    EXPECT_TRUE(overlay->passesInputThrough());
    // The point lies inside the anchor's rectangle, 100 to 300 across and 100 to 140 down, so hit
    // testing must go straight past the overlay above it.
    EXPECT_EQ(host.childAt(200, 120), anchor);
    EXPECT_EQ(pixel(500, 500), qRgb(255, 255, 255));
}

// The main layout carries the overlay in a ticker-mode layer as large as the page.
TEST_F(TourOverlayTest, TheLayerCarryingTheOverlayTakesInputOnlyWhileATourShows)
{
    TourOverlayServices services;
    services.tour = &tour;
    // A second overlay on the same provider, next to the fixture's own. It checks that the
    // wrapping layer, and not just the overlay inside it, stops taking input when no tour shows.
    QWidget *layer = LifecycleTickerMode::app(new TourOverlay(std::move(services)), &host);
    layer->setGeometry(host.rect());
    // The host is already visible, and Qt does not show a child added to a visible parent by
    // itself.
    layer->show();
    test::drainEvents();
    EXPECT_EQ(host.childAt(200, 120), anchor);

    attach(MainTabsTour::tabPerformanceProfile());
    goToStop(1);
    EXPECT_NE(host.childAt(200, 120), anchor);
    EXPECT_TRUE(layer->isAncestorOf(host.childAt(200, 120)) || host.childAt(200, 120) == layer);

    tour.skip();
    test::drainEvents();
    EXPECT_EQ(host.childAt(200, 120), anchor);
}

TEST_F(TourOverlayTest, TheHoleStaysClearAndTheRestIsDimmed)
{
    attach(MainTabsTour::tabPerformanceProfile());
    goToStop(1);
    ASSERT_EQ(overlay->shownStop(), 1);
    ASSERT_EQ(overlay->holeRects().size(), 1);
    EXPECT_EQ(overlay->holeRects().first(), QRectF(98, 98, 204, 44)) << "2 of margin on every side";

    const QImage image = host.grab().toImage();
    EXPECT_EQ(image.pixel(200, 120), qRgb(255, 255, 255)) << "inside the hole";
    EXPECT_EQ(image.pixel(101, 101), qRgb(255, 255, 255)) << "inside the hole, by its corner";
    // White under black at 0.6 keeps 40 %.
    const QColor dimmed = image.pixelColor(900, 650);
    EXPECT_NEAR(dimmed.red(), 102, 2);
    EXPECT_NEAR(dimmed.green(), 102, 2);
    EXPECT_NEAR(dimmed.blue(), 102, 2);
    // The hole starts at y = 98, so this pixel lies just outside its top edge, where the border is
    // painted.
    const QColor glow = image.pixelColor(200, 97);
    EXPECT_GT(glow.blue(), glow.red()) << "the accent line on the hole's edge";

    // The card sits under the anchor with the arrow between.
    ASSERT_NE(overlay->card(), nullptr);
    ASSERT_NE(overlay->arrow(), nullptr);
    EXPECT_TRUE(overlay->arrow()->isVisible());
    // The hole ends at 98 + 44 = 142. The arrow starts 12 below that and, being 12 high, touches
    // the card, which starts 24 below. Across, the card is 320 wide and centred on the anchor's
    // middle at 200, so it starts at 40; the arrow's 190.4 becomes 190 as a whole pixel.
    EXPECT_EQ(overlay->arrow()->y(), 142 + 12);
    EXPECT_EQ(overlay->card()->y(), 142 + 24);
    EXPECT_EQ(overlay->card()->x(), 200 - 160);
    EXPECT_EQ(overlay->arrow()->x(), 190) << "centred under the anchor: 200 - 9.6";
}

TEST_F(TourOverlayTest, TheWelcomeCardIsCentredWithoutHoles)
{
    goToStop(0);
    // The cast also proves that stop 0 uses the welcome card, since another card type would give
    // null.
    auto *welcome = qobject_cast<TourWelcomeModal *>(overlay->card());
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(overlay->holeRects().isEmpty());
    EXPECT_NEAR(QRectF(welcome->geometry()).center().x(), 500, 1);
    EXPECT_NEAR(QRectF(welcome->geometry()).center().y(), 350, 1);
    EXPECT_EQ(labelsOf(welcome), (QStringList{"Skip tour", kTourStops()[0].primaryButtonLabel()}));

    buttonLabelled(welcome, kTourStops()[0].primaryButtonLabel())->activate();
    test::drainEvents();
    EXPECT_EQ(tour.stopIndex(), 1);
}

TEST_F(TourOverlayTest, ButtonsPerStop)
{
    const QString next = QStringLiteral("Next");
    const struct {
        int stop;
        QStringList labels;
    } rows[]{
        {1, {"Skip tour", "Back", next}},
        {2, {"Skip tour", "Back", next}},
        {6, {"Skip tour"}},  // action-driven: the anchor moves on
        {7, {"Skip tour", next}}, // a new screen: no Back
        {14, {"Continue Tour"}},
        {15, {"Skip tour", next}},
        {17, {"Skip tour", "Back", next}},
        {18, {"Skip tour", next}},
        {19, {"Skip tour"}},
        {20, {"Skip tour", next}},
        {23, {"Back", next}},
        {24, {"Skip tour", next}},
        {30, {"Back", "Got It"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stop);
        // Ends the previous row's tour so that the walk starts from stop 0 again. In the first row
        // there is no tour yet and the call has nothing to end.
        tour.skip();
        // No anchors are attached in this test, so the cards appear once the wait has run out; the
        // buttons depend on the stop and not on whether its anchor was found.
        showStop(row.stop);
        ASSERT_EQ(overlay->shownStop(), row.stop);
        EXPECT_EQ(labelsOf(overlay->card()), row.labels);
    }
}

TEST_F(TourOverlayTest, AMissingAnchorGivesTheCardAfterSixSecondsWithoutAHole)
{
    goToStop(2); // the avatar: nobody attached it
    EXPECT_TRUE(overlay->isWaitingForScroll());
    EXPECT_EQ(overlay->card(), nullptr);
    EXPECT_TRUE(overlay->holeRects().isEmpty());
    EXPECT_NEAR(QColor(pixel(200, 120)).red(), 102, 2) << "the whole overlay is dimmed while it waits";

    // Together with the 100 below this makes exactly 6000 ms, so the test holds the limit from
    // both sides.
    advance(5900);
    test::drainEvents();
    EXPECT_TRUE(overlay->isWaitingForScroll());
    EXPECT_EQ(overlay->card(), nullptr);

    advance(100);
    test::drainEvents();
    EXPECT_FALSE(overlay->isWaitingForScroll());
    ASSERT_NE(overlay->card(), nullptr);
    EXPECT_TRUE(overlay->holeRects().isEmpty());
    EXPECT_TRUE(overlay->borders().isEmpty());
    EXPECT_EQ(overlay->card()->y(), 80) << "the band of an unanchored card";
    EXPECT_FALSE(overlay->arrow()->isVisible());
}

TEST_F(TourOverlayTest, ALateAnchorIsScrolledIntoViewBeforeTheCardShows)
{
    auto *area = new QScrollArea(page);
    area->setFrameShape(QFrame::NoFrame);
    area->setGeometry(0, 0, 1000, 700);
    auto *content = new QWidget;
    content->setFixedSize(980, 3000);
    auto *late = new WhiteBox(content);
    late->setGeometry(50, 2000, 300, 100);
    // Hidden before it is attached, so the registry does not resolve the key yet and the overlay
    // has to wait.
    late->hide();
    area->setWidget(content);
    area->show();
    attach(PpTour::avatar(), late);
    goToStop(2);
    EXPECT_TRUE(overlay->isWaitingForScroll());

    advance(300);
    late->show(); // the section arrives
    advance(100); // the next check finds it and the scroll starts
    test::drainEvents();
    EXPECT_TRUE(overlay->isWaitingForScroll()) << "still scrolling";
    advance(300);
    test::drainEvents();
    EXPECT_FALSE(overlay->isWaitingForScroll());
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    ASSERT_EQ(overlay->holeRects().size(), 1);
    // The anchor is 100 high, so its top should land at a tenth of the height left over, and the
    // hole starts 2 above that. A viewport 700 high gives 0.1 * 600 - 2 = 58.
    const double expectedTop = 0.1 * (area->viewport()->height() - 100) - 2;
    EXPECT_NEAR(overlay->holeRects().first().top(), expectedTop, 2) << "the anchor 10 % down the view";

    // A replay reaching the stop scrolled last shows it at once.
    tour.skip();
    test::drainEvents();
    // Scrolled back to the top, so that a second scroll would show up as a changed value. The stop
    // was the last one scrolled to, so it must show its card without waiting and leave the bar at
    // 0.
    area->verticalScrollBar()->setValue(0);
    tour.replay();
    tour.next();
    tour.next();
    test::drainEvents();
    EXPECT_EQ(overlay->shownStop(), 2);
    EXPECT_EQ(overlay->lastScrolledStop(), 2);
    EXPECT_FALSE(overlay->isWaitingForScroll());
    EXPECT_NE(overlay->card(), nullptr);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
}

TEST(TourOverlayRects, CloseWithinHalfAPixelPerEdge)
{
    // Each edge is compared on its own: a shift of exactly 0.5 still counts as close and 0.6 does
    // not. Lists of different length are never close, even when they repeat the same rectangle.
    const QRectF base(10, 20, 100, 40);
    const struct {
        const char *name;
        QList<QRectF> other;
        bool close;
    } rows[]{
        {"same", {base}, true},
        {"left 0.5", {base.adjusted(0.5, 0, 0, 0)}, true},
        {"left 0.6", {base.adjusted(0.6, 0, 0, 0)}, false},
        {"top -0.5", {base.adjusted(0, -0.5, 0, 0)}, true},
        {"top -0.6", {base.adjusted(0, -0.6, 0, 0)}, false},
        {"right 0.6", {base.adjusted(0, 0, 0.6, 0)}, false},
        {"bottom 0.5", {base.adjusted(0, 0, 0, 0.5)}, true},
        {"moved 0.6 down", {base.translated(0, 0.6)}, false},
        {"another hole", {base, base}, false},
        {"no hole", {}, false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(TourOverlay::rectListsClose({base}, row.other), row.close) << row.name;
    EXPECT_TRUE(TourOverlay::rectListsClose({}, {}));
}

TEST(TourOverlayRects, BackdropAndPadding)
{
    const QSizeF size(400, 300);
    // Padding by 2 turns the span -10 to 40 across into -12 to 42, and 290 to 330 down into 288 to
    // 332. Clamping to 400 by 300 then leaves 0 to 42 and 288 to 300.
    EXPECT_EQ(TourOverlay::padAndClamp(QRectF(-10, 290, 50, 40), size), QRectF(QPointF(0, 288), QPointF(42, 300)));
    const QPainterPath path = TourOverlay::backdropPath(size, {QRectF(10, 10, 50, 50), QRectF(200, 200, 0, 20)});
    EXPECT_FALSE(path.contains(QPointF(30, 30))) << "a hole";
    EXPECT_TRUE(path.contains(QPointF(300, 100)));
    EXPECT_TRUE(path.contains(QPointF(200, 210))) << "an empty rect makes no hole";
}

TEST_F(TourOverlayTest, TheHolesFollowAMovedAnchorAfterTheNextFrameOnly)
{
    attach(MainTabsTour::tabPerformanceProfile());
    goToStop(1);
    ASSERT_EQ(overlay->holeRects().size(), 1);
    EXPECT_TRUE(overlay->layoutCheckArmed());
    const int builds = overlay->buildCount();

    // Repainting alone must not rebuild the overlay, yet the check has to be armed again
    // afterwards, or the move below would go unnoticed.
    page->update(); // a frame with nothing moved
    test::drainEvents();
    EXPECT_EQ(overlay->buildCount(), builds);
    EXPECT_TRUE(overlay->layoutCheckArmed());

    anchor->move(anchor->x() + 1, anchor->y()); // 1 px: past the 0.5 tolerance
    test::drainEvents();
    EXPECT_EQ(overlay->buildCount(), builds + 1);
    // The anchor now starts at 101 and the margin is 2. The border keeps its own copy of the hole,
    // so it is checked as well.
    EXPECT_EQ(overlay->holeRects().first().left(), 99);
    EXPECT_EQ(overlay->borders().first()->hole().left(), 99);
}

TEST_F(TourOverlayTest, AnActionDrivenStopLetsPressesThroughToTheAnchor)
{
    attach(PpTour::startCoachedSession());
    goToStop(6);
    ASSERT_EQ(overlay->shownStop(), 6);
    EXPECT_FALSE(overlay->passesInputThrough());
    // Sent to the window and not to a widget, so the press takes the real route past the overlay.
    // Clicking the anchor directly would bypass what is being tested.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(200, 120));
    EXPECT_EQ(anchor->presses, 1);
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(900, 650));
    EXPECT_EQ(page->presses, 1) << "anywhere, not only on the anchor";

    // A press on the card stays on the card.
    const QPoint onCard = overlay->card()->geometry().center();
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, onCard);
    EXPECT_EQ(page->presses, 1);
}

TEST_F(TourOverlayTest, OtherStopsSwallowPressesOnTheBackdropAndInTheHoles)
{
    attach(MainTabsTour::tabPerformanceProfile());
    goToStop(1);
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(200, 120));
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(900, 650));
    EXPECT_EQ(anchor->presses, 0);
    EXPECT_EQ(page->presses, 0);
}

TEST_F(TourOverlayTest, CardButtonsNavigateBeforeTheTourMoves)
{
    const struct {
        int stop;
        bool mini;
        QString label;
        QStringList locations;
        int stopAfter;
        bool activeAfter;
    } rows[]{
        {14, false, "Continue Tour", {"/game-analysis"}, 18, true},
        {17, false, "Next", {"/game-analysis"}, 18, true},
        {17, true, "Next", {}, 17, false},
        {23, false, "Next", {"/settings"}, 24, true},
        {30, false, "Got It", {}, 30, false},
        {2, false, "Skip tour", {}, 2, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stop);
        tour.skip();
        locations.clear();
        if (row.mini) {
            // The mini tour reaches stop 17 after two steps but ends there, whereas the full tour
            // goes on to 18 from the same stop and button.
            tour.startSessionEndMiniTour();
            tour.next();
            tour.next();
            test::drainEvents();
            advance(6100);
            test::drainEvents();
        } else {
            showStop(row.stop);
        }
        ASSERT_EQ(overlay->shownStop(), row.stop);
        CustomButton *button = buttonLabelled(overlay->card(), row.label);
        ASSERT_NE(button, nullptr);
        button->activate();
        // Compared before the events are drained: the navigation must have been requested by the
        // time activate() returns.
        EXPECT_EQ(locations, row.locations);
        test::drainEvents();
        EXPECT_EQ(tour.isActive(), row.activeAfter);
        // After the tour has ended the stop index is not compared, so stopAfter matters just in
        // the rows that stay active.
        if (row.activeAfter)
            EXPECT_EQ(tour.stopIndex(), row.stopAfter);
    }
    EXPECT_FALSE(overlay->shownStop()) << "the tour ended: nothing shown";
    EXPECT_EQ(overlay->card(), nullptr);
    EXPECT_TRUE(overlay->passesInputThrough());
}

TEST_F(TourOverlayTest, TheGlowBreathesOnlyInTheForeground)
{
    attach(MainTabsTour::tabPerformanceProfile());
    goToStop(1);
    ASSERT_EQ(overlay->borders().size(), 1);
    SpotlightBorder *border = overlay->borders().first();
    EXPECT_TRUE(border->isBreathing());
    advance(900);
    EXPECT_GT(border->breath(), 0.3);
    EXPECT_LT(border->breath(), 0.7);

    setLifecycle(LifecycleState::Hidden);
    EXPECT_FALSE(border->isBreathing());
    // Compared for exact equality below, since a paused glow must keep its phase and not merely
    // slow down.
    const double frozen = border->breath();
    advance(500);
    EXPECT_EQ(border->breath(), frozen);

    setLifecycle(LifecycleState::Resumed);
    EXPECT_TRUE(border->isBreathing());
}

} // namespace
