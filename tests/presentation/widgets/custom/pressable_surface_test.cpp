/*
 * Checks the feedback a pressable control gives: scale, shift, wash, glow and focus ring. Each
 * test builds a surface around a child widget, changes the shared state set, and moves the clock
 * by hand to read values during or after the transition. The surface picks a transition by
 * comparing the new states with the previous ones, so the order of state changes matters. What is
 * drawn behind the control is tested on an image, and the last test follows the halo widget that
 * carries it.
 */
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/custom/interaction_states.h"
#include "presentation/widgets/custom/pressable_surface.h"

#include "../motion/motion_test_fixture.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QWidget>

using namespace kestrevan;
using namespace std::chrono_literals;
using S = WidgetState;

namespace {

class PressableSurfaceTest : public test::MotionTest {
protected:
    PressableSurfaceTest()
    {
        // The highlight mode belongs to a shared instance and would carry over from another test,
        // so each test starts from keyboard mode, in which the ring can show.
        FocusHighlight::instance().setMode(FocusHighlightMode::Keyboard);
        parent.resize(300, 200);
        child = new QWidget(&parent);
        child->setGeometry(100, 80, 100, 40);
    }

    PressableSurface *make(PressableSurfaceParams params = {})
    {
        return new PressableSurface(child, &states, std::move(params));
    }

    // What the layers behind draw around a 100 × 40 control, on a transparent image.
    static QImage behind(const PressableSurface &surface)
    {
        // The control sits 50 pixels from every edge, more than the 27.3 the hover glow reaches,
        // so that glow is not cut off.
        QImage image(200, 140, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        surface.paintBehind(p, QRectF(50, 50, 100, 40));
        return image;
    }
    static bool blank(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return false;
        return true;
    }

    QWidget parent;
    QWidget *child;
    InteractionStates states;
};

} // namespace

TEST_F(PressableSurfaceTest, ChoosesTheTransitionByWhatChanged)
{
    PressableSurface *surface = make();
    struct Step {
        const char *name;
        WidgetStates states;
        std::chrono::milliseconds duration;
        Easing curve;
        double scale; // target
    };
    // Each step starts from the states the one before it left behind, so the rows cannot be
    // reordered: the spring back, for example, needs the press just before it.
    const Step steps[] = {
        {"hover in", S::Hovered, 180ms, Easing::easeOutCubic(), 1.02},
        {"press", S::Hovered | S::Pressed, 90ms, Easing::easeOutCubic(), 0.97},
        {"release springs back", S::Hovered, 220ms, Easing::easeOutBack(), 1.02},
        {"focus after the release", S::Hovered | S::Focused, 180ms, Easing::easeOutCubic(), 1.02},
        {"hover out", S::Focused, 180ms, Easing::easeOutCubic(), 1.0},
        {"press without hover", S::Focused | S::Pressed, 90ms, Easing::easeOutCubic(), 0.97},
    };
    for (const Step &step : steps) {
        states.setValue(step.states);
        EXPECT_EQ(surface->transitionDuration(), step.duration) << step.name;
        EXPECT_EQ(surface->transitionCurve(), step.curve) << step.name;
        // Longer than the slowest transition, 220 ms, so the scale read next is the settled
        // target.
        advance(400);
        EXPECT_DOUBLE_EQ(surface->scale(), step.scale) << step.name;
    }
}

TEST_F(PressableSurfaceTest, PressSinksQuicklyAndTheReleaseOvershootsBeforeSettling)
{
    PressableSurface *surface = make();
    states.setValue(S::Hovered);
    advance(200);
    states.setValue(S::Hovered | S::Pressed);
    // The press lasts 90 ms, and 96 is the first multiple of 16 beyond it.
    advance(96);
    EXPECT_DOUBLE_EQ(surface->scale(), 0.97);
    EXPECT_DOUBLE_EQ(surface->shift(), 1.0); // down one pixel

    states.setValue(S::Hovered);
    double peak = 0;
    // The overshoot lasts for part of the run, so the highest value is collected step by step. The
    // 15 steps of 16 ms add up to 240, past the 220 ms of the release.
    for (int t = 0; t < 240; t += 16) {
        advance(16);
        peak = std::max(peak, surface->scale());
    }
    EXPECT_GT(peak, 1.02); // past the hover size, a spring
    EXPECT_DOUBLE_EQ(surface->scale(), 1.02);
    EXPECT_FALSE(surface->isTransforming());
}

TEST_F(PressableSurfaceTest, PressedWinsOverHoveredAndLiftFollowsTheParameter)
{
    PressableSurface *surface = make({.hoverLift = 1});
    states.setValue(S::Hovered);
    advance(200);
    EXPECT_DOUBLE_EQ(surface->shift(), -1.0); // lifted
    states.setValue(S::Hovered | S::Pressed);
    advance(200);
    EXPECT_DOUBLE_EQ(surface->scale(), 0.97);
    // The press replaces the lift and is not added to it; a sum would give 0.
    EXPECT_DOUBLE_EQ(surface->shift(), 1.0);
    const QTransform t = surface->transformFor(QRectF(0, 0, 100, 40));
    // The centre does not move when scaling about it, so the mapped point shows the shift alone: y
    // 20 becomes 21.
    EXPECT_EQ(t.map(QPointF(50, 20)), QPointF(50, 21)); // about the centre, then down
}

TEST_F(PressableSurfaceTest, AnInertSurfaceShowsNoFeedbackWhateverTheStates)
{
    const QList<BoxShadow> glow{BoxShadow{0x8C3D8BFF, {0, 0}, 12, 0}};
    PressableSurface *surface = make({.enabled = false, .restGlows = glow});
    states.setValue(S::Hovered | S::Pressed | S::Focused);
    advance(400);
    EXPECT_TRUE(surface->isInert());
    EXPECT_DOUBLE_EQ(surface->scale(), 1.0);
    EXPECT_DOUBLE_EQ(surface->washAlpha(), 0.0);
    EXPECT_DOUBLE_EQ(surface->hoverProgress(), 0.0);
    EXPECT_FALSE(surface->isRingVisible());
    EXPECT_TRUE(blank(behind(*surface))); // no rest glow either

    // Disabled by the control itself: inert, but the rest glow stays while enabled.
    surface->setParams({.enabled = true, .restGlows = glow});
    states.setValue(S::Disabled | S::Hovered | S::Focused);
    advance(400);
    EXPECT_TRUE(surface->isInert());
    EXPECT_FALSE(surface->isRingVisible());
    const QImage image = behind(*surface);
    EXPECT_FALSE(blank(image));
    // The control's top edge is at y 50, so this pixel is 5 above it, within the reach of the rest
    // glow.
    EXPECT_GT(qAlpha(image.pixel(100, 45)), 0); // glow just above the control
}

TEST_F(PressableSurfaceTest, ReducedMotionKeepsSizeAndPlaceButStillFades)
{
    MotionEnvironment::setReducedOverride(true);
    PressableSurface *surface = make({.hoverLift = 1});
    states.setValue(S::Hovered);
    // Read before the clock moves: scale and shift stay at rest from the first moment, whereas the
    // wash needs time to fade in.
    EXPECT_DOUBLE_EQ(surface->scale(), 1.0);
    EXPECT_DOUBLE_EQ(surface->shift(), 0.0);
    // The hover fade takes 180 ms, so at 48 ms both values must lie strictly between their ends.
    advance(48);
    EXPECT_GT(surface->washAlpha(), 0.0);
    EXPECT_LT(surface->washAlpha(), PressableSurface::kWashAlpha);
    EXPECT_GT(surface->hoverProgress(), 0.0);
    EXPECT_LT(surface->hoverProgress(), 1.0);
    states.setValue(S::Hovered | S::Pressed);
    advance(200);
    EXPECT_DOUBLE_EQ(surface->scale(), 1.0);
    EXPECT_DOUBLE_EQ(surface->washAlpha(), PressableSurface::kWashAlpha);
}

TEST_F(PressableSurfaceTest, TheFocusRingFollowsTheHighlightModeWithoutANewState)
{
    PressableSurface *surface = make({.shape = CutShapeBorder(CutShapeBorder::kCutDefault)});
    states.setValue(S::Focused);
    EXPECT_TRUE(surface->isRingVisible());
    // The spy is attached after the focus change, so it counts only signals caused by the
    // highlight mode; the states are not touched again.
    QSignalSpy repaints(surface, &PressableSurface::changed);
    FocusHighlight::instance().setMode(FocusHighlightMode::Pointer);
    EXPECT_FALSE(surface->isRingVisible());
    EXPECT_EQ(repaints.count(), 1);
    FocusHighlight::instance().setMode(FocusHighlightMode::Keyboard);
    EXPECT_TRUE(surface->isRingVisible());
    EXPECT_EQ(repaints.count(), 2);

    // The ring is drawn 3 px out from the control, 2 px wide.
    const QImage image = behind(*surface);
    // With the control's top at y 50, a 2-pixel line centred 3 out covers y 46 to 48, which
    // includes row 47 and leaves row 44 clear.
    EXPECT_GT(qAlpha(image.pixel(100, 47)), 200); // on the ring above the top edge
    EXPECT_EQ(qAlpha(image.pixel(100, 44)), 0);   // outside it
}

TEST_F(PressableSurfaceTest, AnUnchangedSetChangesNothing)
{
    PressableSurface *surface = make();
    states.setValue(S::Pressed);
    QSignalSpy repaints(surface, &PressableSurface::changed);
    states.setValue(S::Pressed | S::Selected); // not an interaction state
    EXPECT_EQ(repaints.count(), 0);
    // The press transition is still the current one, so the added state did not cause a new choice
    // either.
    EXPECT_EQ(surface->transitionDuration(), 90ms);
}

TEST_F(PressableSurfaceTest, TheHaloSitsRightUnderTheChildAndFollowsIt)
{
    PressableSurface *surface = make();
    parent.show();
    QWidget *halo = surface->halo();
    ASSERT_NE(halo, nullptr);
    const int reach = surface->haloReach(child->size());
    // The reach is in whole pixels, so 27.3 has to be rounded up or the glow's edge would be cut.
    EXPECT_GE(reach, 28); // the hover glow reaches 27.3 px out
    EXPECT_EQ(halo->geometry(), child->geometry().adjusted(-reach, -reach, reach, reach));
    // Qt paints sibling widgets in the order of children(), so sitting directly before the child
    // puts the halo right beneath it and above any earlier sibling.
    EXPECT_EQ(parent.children().indexOf(halo) + 1, parent.children().indexOf(child));
    EXPECT_TRUE(halo->testAttribute(Qt::WA_TransparentForMouseEvents));

    child->move(10, 10);
    // No events are pumped between the move and this check, so the halo has to follow during the
    // move itself.
    EXPECT_EQ(halo->geometry().topLeft(), QPoint(10 - reach, 10 - reach));
    child->hide();
    EXPECT_FALSE(halo->isVisible());
    child->show();
    EXPECT_TRUE(halo->isVisible());

    // Deleting the child also takes it off the parent's list, so the parent does not delete it
    // again at the end of the test.
    delete child; // the halo goes with it
    EXPECT_EQ(parent.findChild<QWidget *>(QStringLiteral("pressable-halo")), nullptr);
}
