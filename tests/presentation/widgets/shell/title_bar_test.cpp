/*
 * Tests the title bar and its parts: height and glyph arithmetic, the layout inside WindowChrome,
 * history buttons, window dragging, window buttons, and the motion of hover, dot and entrance. The
 * static calculations are checked through plain tables. The fixture tests place a real TitleBar in
 * a window, with a router, a history and a window manager that records its calls. Router changes
 * reach the bar only after events are processed, so those tests call processEvents before they
 * read the buttons.
 */
#include "presentation/widgets/shell/title_bar.h"

#include "../motion/motion_test_fixture.h"
#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/app_update/update_service.h"
#include "core/theme/palette.h"
#include "fake_window_manager.h"
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/shell/title_bar_button.h"
#include "presentation/widgets/shell/window_manager_controls.h"
#include "root/router_config.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrevan;

namespace {

// The title bar's window controls over a fake window manager.
struct FakeWindowControls {
    // Declared before controls, whose initialiser takes the raw pointer. Swapping the two would
    // read fake before it is constructed.
    std::shared_ptr<test::FakeWindowManager> fake = std::make_shared<test::FakeWindowManager>();
    WindowManagerControls controls{fake.get()};
};

// A top-level window that counts the closes asked of it and refuses them, as the host does.
class ClosingWindow final : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        // An ignored close leaves the window open, so a test can go on using it after the click.
        event->ignore();
    }
};

class TitleBarTest : public test::MotionTest {
protected:
    // Starts at the login route, and the history is attached before any navigation, so a fresh bar
    // has nowhere to go back or forward to.
    TitleBarTest()
    {
        AnimationTicker::setInstant(true);
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation = routes::login;
        router = std::make_unique<AppRouter>(config);
        history.attach(router.get());
    }

    // The window becomes the bar's parent and deletes it. There is no layout, so the bar gets its
    // size by hand: the full width and 32 px, the same height as the window.
    TitleBar *makeBar(int width = 1440)
    {
        auto *bar = new TitleBar(
            TitleBarServices{.history = &history, .updates = {&updates, nullptr}, .window = &wm.controls},
            &window);
        window.resize(width, 32);
        bar->setGeometry(0, 0, width, 32);
        window.show();
        return bar;
    }

    static void press(QWidget *w, Qt::Key key) { QTest::keyClick(w, key); }

    // The order of these members matters. They are destroyed from the bottom up, so the window and
    // its bar go first, while the history, updates and window controls the bar points to still
    // exist; the history in turn goes before the router.
    FakeWindowControls wm;
    std::unique_ptr<AppRouter> router;
    NavigationHistory history;
    UpdateService updates;
    ClosingWindow window;
};

} // namespace

// The height is 32 logical pixels, adjusted so that it covers whole physical ones. At a ratio of
// 1.1, 32 becomes 35.2, is rounded to 35, and divided back gives about 31.82. Ratios that can't be
// used (zero, negative, not a number, infinite) fall back to 32.
TEST(TitleBarHeight, IsAWholeNumberOfPhysicalPixels)
{
    const struct {
        double ratio;
        double height;
    } rows[] = {
        {1.0, 32},
        {1.25, 32},         // 40 physical pixels
        {1.1, 35.0 / 1.1},  // 35.2 rounds to 35 physical pixels
        {1.5, 32},
        {2.0, 32},
        {0.0, 32},
        {-1.0, 32},
        {std::numeric_limits<double>::quiet_NaN(), 32},
        {std::numeric_limits<double>::infinity(), 32},
    };
    for (const auto &row : rows)
        EXPECT_DOUBLE_EQ(TitleBar::heightFor(row.ratio), row.height) << row.ratio;
}

// A stroke is sharp only if both its edges fall on pixel borders, so the place to snap to depends
// on its width. A width of 3 centred on 16.5 covers 15 to 18, and a width of 2 centred on 12
// covers 11 to 13. Odd widths thus need a pixel centre and even widths a pixel edge.
TEST(TitleBarGlyphs, StrokeWidthAndPixelGridFollowTheRatio)
{
    const struct {
        double ratio;
        int stroke;
        double physical; // a coordinate to snap, in physical pixels
        double snapped;
    } rows[] = {
        {1.0, 1, 8.0, 8.5},  // odd: pixel centres
        {2.0, 3, 16.0, 16.5},
        {1.5, 2, 12.4, 12.0}, // even: pixel edges
        {1.5, 2, 12.6, 13.0},
        {0.3, 1, 2.9, 2.5},   // never thinner than one pixel
        {20.0, 16, 7.0, 7.0}, // never thicker than sixteen
    };
    for (const auto &row : rows) {
        EXPECT_EQ(titleBarStrokePixels(row.ratio), row.stroke) << row.ratio;
        EXPECT_DOUBLE_EQ(titleBarSnapPhysical(row.physical, row.stroke), row.snapped) << row.ratio;
    }
}

// grab() forces a paint, so pictureBuilds() tells whether the stored picture was used again. Two
// paints build it once, setting an equal colour adds nothing, and a new colour and a new glyph add
// one each, which makes 3.
TEST(TitleBarGlyphs, TheIconPaintsItsPictureAgainOnlyWhenSomethingChanged)
{
    TitleBarGlyphIcon icon(TitleBarGlyph::coach, 16, QColor::fromRgba(palette::textTertiary));
    icon.resize(16, 16);
    icon.grab();
    icon.grab();
    EXPECT_EQ(icon.pictureBuilds(), 1);
    icon.setColor(QColor::fromRgba(palette::textTertiary));
    icon.grab();
    EXPECT_EQ(icon.pictureBuilds(), 1);
    icon.setColor(QColor::fromRgba(palette::textPrimary));
    icon.grab();
    icon.setGlyph(TitleBarGlyph::clock);
    icon.grab();
    EXPECT_EQ(icon.pictureBuilds(), 3);
}

TEST_F(TitleBarTest, ChromeHoldsTheBarOnTopAndGivesTheContentTheRestNeverLessThanNothing)
{
    auto *content = new QWidget;
    WindowChrome chrome(content, new TitleBar(TitleBarServices{.history = &history}));
    chrome.resize(1440, 900);
    chrome.show();
    EXPECT_DOUBLE_EQ(chrome.barHeight(), 32);
    EXPECT_EQ(chrome.titleBar()->height(), 32);
    EXPECT_EQ(chrome.titleBar()->mapTo(&chrome, QPoint(0, 0)), QPoint(0, 0));
    // 900 less the bar's 32 leaves 868 for the content.
    EXPECT_EQ(content->geometry(), QRect(0, 32, 1440, 868));

    // Lower than the bar itself: 20 - 32 would be -12, so the content's height has to stop at 0.
    chrome.resize(1280, 20);
    EXPECT_EQ(content->geometry(), QRect(0, 32, 1280, 0));
    EXPECT_EQ(WindowChrome::of(chrome.titleBar()), &chrome);
}

// Goes from an empty history to three visits, then one step back by mouse and one forward by key.
TEST_F(TitleBarTest, BackAndForwardFollowTheHistory)
{
    TitleBar *bar = makeBar();
    TitleBarButton *back = bar->backButton();
    TitleBarButton *forward = bar->forwardButton();
    EXPECT_TRUE(bar->isListening());

    // Nothing to go to: both disabled, dim, no hover lift, and neither a click nor a key acts.
    for (TitleBarButton *button : {back, forward}) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->glyphColor().rgba(), titleBarDisabledIconColor());
        EXPECT_EQ(button->focusPolicy() == Qt::NoFocus || !button->isEnabled(), true);
        // Sent straight to the button, so the hover check doesn't depend on where the real pointer
        // is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button, &enter);
        EXPECT_FALSE(button->isHovered());
        EXPECT_EQ(button->liftOffset(), 0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QTest::mouseClick(button, Qt::LeftButton);
        press(button, Qt::Key_Return);
        press(button, Qt::Key_Space);
    }
    EXPECT_EQ(router->location(), routes::login);

    // Three visits in one go: the bar rebuilds once, after them.
    const int before = bar->rebuildCount();
    router->go(QStringLiteral("/goals"));
    router->go(QStringLiteral("/settings"));
    router->go(QStringLiteral("/profile"));
    // Still disabled right after the visits: the rebuild is queued, which is how three changes end
    // up as one.
    EXPECT_FALSE(back->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->rebuildCount(), before + 1);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(back->glyphColor().rgba(), palette::textTertiary);

    // The visits were login, goals, settings, profile, so one step back from profile lands on
    // settings and leaves profile as the way forward.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(router->location(), QStringLiteral("/settings"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(forward->isEnabled());
    press(forward, Qt::Key_Space);
    EXPECT_EQ(router->location(), QStringLiteral("/profile"));
}

// Drives the drag area with mouse events and reads the recorded window manager calls, whose order
// is part of the check.
TEST_F(TitleBarTest, ADragMovesTheWindowAndDoubleClicksAlternateMaximised)
{
    TitleBar *bar = makeBar();
    QWidget *drag = bar->dragRegion();
    // The product name sits over the drag area and lets the pointer through to it.
    const QPoint centre = bar->nameMark()->geometry().center();
    EXPECT_EQ(bar->childAt(centre), drag);

    const QPoint at = drag->mapFrom(bar, centre);
    QTest::mousePress(drag, Qt::LeftButton, {}, at);
    // Built by hand so that the move carries the held left button. One pixel is within the drag
    // distance and must not start a drag.
    QMouseEvent small(QEvent::MouseMove, at + QPoint(1, 0), drag->mapToGlobal(at + QPoint(1, 0)), Qt::NoButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(drag, &small);
    EXPECT_TRUE(wm.fake->calls.isEmpty());
    // Two pixels past the platform's drag distance, whatever that is set to.
    const QPoint far = at + QPoint(QApplication::startDragDistance() + 2, 0);
    QMouseEvent move(QEvent::MouseMove, far, drag->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(drag, &move);
    // The same move again, still in the same press: the drag must be started once and not on each
    // move.
    QApplication::sendEvent(drag, &move);
    QTest::mouseRelease(drag, Qt::LeftButton, {}, far);
    EXPECT_EQ(wm.fake->calls, QStringList{"startDragging"});

    wm.fake->calls.clear();
    QTest::mouseDClick(drag, Qt::LeftButton, {}, at);
    QTest::mouseDClick(drag, Qt::LeftButton, {}, at);
    QTest::mouseDClick(drag, Qt::LeftButton, {}, at);
    EXPECT_EQ(wm.fake->calls, (QStringList{"maximize", "unmaximize", "maximize"}));
}

TEST_F(TitleBarTest, WindowButtonsMinimiseMaximiseAndAskTheWindowToClose)
{
    TitleBar *bar = makeBar();
    // They sit in the first 76 px, close first.
    EXPECT_LE(bar->maximizeButton()->geometry().right(), 75);
    EXPECT_LT(bar->closeButton()->x(), bar->minimizeButton()->x());
    EXPECT_LT(bar->minimizeButton()->x(), bar->maximizeButton()->x());
    EXPECT_EQ(bar->backButton()->x(), 76);

    QTest::mouseClick(bar->minimizeButton(), Qt::LeftButton);
    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    EXPECT_EQ(wm.fake->calls, (QStringList{"minimize", "maximize", "unmaximize"}));

    // Close goes through the window's own close, which the root view intercepts.
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(window.closes, 1);
}

// The state is set on the window and not through the button, so the glyph has to follow the window
// itself, as when the system maximises it. It is read without processing events, so the change
// must arrive at once.
TEST_F(TitleBarTest, TheMaximiseButtonShowsRestoreWhileTheWindowIsMaximised)
{
    TitleBar *bar = makeBar();
    EXPECT_EQ(bar->maximizeButton()->options().glyph, TitleBarGlyph::maximize);
    window.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(bar->maximizeButton()->options().glyph, TitleBarGlyph::restore);
    EXPECT_EQ(bar->maximizeButton()->toolTip(), QStringLiteral("Restore"));
    window.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(bar->maximizeButton()->options().glyph, TitleBarGlyph::maximize);
}

// Runs the same button with and without reduced motion. The colour changes in both passes; only
// the rise is dropped in the second.
TEST_F(TitleBarTest, AHoveredButtonLightensAndRisesUnlessMotionIsReduced)
{
    int presses = 0;
    TitleBarButtonOptions o;
    o.glyph = TitleBarGlyph::back;
    o.tooltip = QStringLiteral("Back");
    o.color = palette::textTertiary;
    o.hoverColor = palette::textPrimary;
    o.onPressed = [&] { ++presses; };
    for (const bool reduced : {false, true}) {
        MotionEnvironment::setReducedOverride(reduced);
        TitleBarButton button(o);
        button.resize(button.sizeHint());
        EXPECT_EQ(button.sizeHint(), QSize(40, 32));
        EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(button.accessibleName(), QStringLiteral("Back"));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
        EXPECT_EQ(button.glyphColor().rgba(), palette::textPrimary) << reduced;
        EXPECT_EQ(button.liftOffset(), reduced ? 0.0 : TitleBarButton::kLift) << reduced;
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Enter);
    }
    // Two passes with one click and one Enter key each.
    EXPECT_EQ(presses, 4);
}

// The focus stays on the button throughout and only the highlight mode changes, so the border
// can't depend on focus alone.
TEST_F(TitleBarTest, TheFocusBorderShowsOnlyForKeyboardFocusOnAnEnabledButton)
{
    TitleBarButtonOptions o;
    o.onPressed = [] {};
    TitleBarButton button(o);
    button.show();
    // A widget has focus only inside the active window, so without this the ASSERT below could
    // fail.
    QApplication::setActiveWindow(&button);
    button.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button.hasFocus());
    FocusHighlight::instance().setMode(FocusHighlightMode::Keyboard);
    EXPECT_TRUE(button.showsFocusBorder());
    FocusHighlight::instance().setMode(FocusHighlightMode::Pointer);
    EXPECT_FALSE(button.showsFocusBorder());
    // The highlight mode is shared by the whole process and would otherwise carry over into later
    // tests.
    FocusHighlight::instance().resetForTesting();
}

// The value runs from 0 to 1 and holds two equal pulses, one in each half. So 0.05 and 0.45 lie
// near the start and the end of the first, and 0.55 matches 0.05 in the second.
TEST(TitleBarStatusDot, TheHaloPulsesTwiceThenRests)
{
    const struct {
        double v;
        double scale;
        double opacity;
    } rows[] = {
        {0.0, 1.0, 0.0},   // phase 0: no halo
        {0.5, 1.0, 0.0},   // between the pulses
        {1.0, 1.0, 0.0},   // at rest
    };
    for (const auto &row : rows) {
        const auto halo = TitleBarStatusDot::haloAt(row.v);
        EXPECT_DOUBLE_EQ(halo.scale, row.scale) << row.v;
        EXPECT_DOUBLE_EQ(halo.opacity, row.opacity) << row.v;
    }
    // Inside each pulse the halo grows while it fades; both pulses look alike.
    const auto early = TitleBarStatusDot::haloAt(0.05);
    const auto late = TitleBarStatusDot::haloAt(0.45);
    EXPECT_GT(late.scale, early.scale);
    EXPECT_LT(late.opacity, early.opacity);
    EXPECT_GT(early.opacity, 0);
    // Compared with a tolerance, since 0.55 and 0.05 are not exact in binary and the phases can
    // differ in the last digits.
    EXPECT_NEAR(TitleBarStatusDot::haloAt(0.55).opacity, early.opacity, 1e-9);
    EXPECT_LE(TitleBarStatusDot::haloAt(0.25).scale, 2.5);
}

// Leaves out the instant mode that TitleBarTest turns on, because values in the middle of an
// animation are checked here.
class TitleBarMotionTest : public test::MotionTest {};

TEST_F(TitleBarMotionTest, DotAndEntranceAnimateInTheForegroundAndJumpInTheBackgroundOrWithReducedMotion)
{
    struct Row {
        LifecycleState state;
        bool reduced;
        bool animates;
    };
    for (const Row row : {Row{LifecycleState::Resumed, false, true}, Row{LifecycleState::Hidden, false, false},
                          Row{LifecycleState::Resumed, true, false}}) {
        // Lifecycle and override are set before the widgets exist, so they are in force when the
        // animations would start.
        setLifecycle(row.state);
        MotionEnvironment::setReducedOverride(row.reduced);
        QWidget host;
        auto *dot = new TitleBarStatusDot(palette::accent, &host);
        auto *child = new QWidget;
        child->setFixedSize(40, 32);
        auto *entrance = new TitleBarStatusEntrance(child, &host);
        entrance->resize(40, 32);
        host.show();
        EXPECT_TRUE(dot->isStarted());
        EXPECT_EQ(dot->value() < 1, row.animates) << int(row.state) << row.reduced;
        EXPECT_EQ(entrance->scale() < 1, row.animates);
        if (row.animates) {
            EXPECT_DOUBLE_EQ(entrance->scale(), TitleBarStatusEntrance::kFrom);
            // After 240 ms the entrance is done but the dot is still pulsing; another 1000 ms,
            // 1240 in all, brings the dot to rest as well.
            advance(240);
            EXPECT_DOUBLE_EQ(entrance->scale(), 1.0);
            EXPECT_LT(dot->value(), 1.0);
            advance(1000);
            EXPECT_DOUBLE_EQ(dot->value(), 1.0);
        }
    }
}
