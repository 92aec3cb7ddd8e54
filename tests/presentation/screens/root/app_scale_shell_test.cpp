/*
 * Checks how the window size and the user's chosen step combine into one effective zoom, and how
 * that zoom reaches tokens, layouts, breakpoints and media data. The fixture puts a page with a
 * token-sized probe under the zoom layer; its tests pick a value on the controller, let events
 * run, and compare the layer with UiScale. UiScale is shared across the process, so the fixture
 * saves its state and puts it back. The tests without the fixture call the calculations directly.
 */
#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/providers/ui_scale_setting.h"
#include "presentation/screens/root/app_scale_shell.h"
#include "presentation/screens/root/ui_scale_shortcuts.h"
#include "presentation/widgets/common/responsive_wrapper.h"
#include "presentation/widgets/custom/styled_text.h"
#include "wait.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// A widget whose preferred size is read from the spacing tokens when its layout asks.
class TokenSized final : public QWidget {
public:
    // Computed on each call and stored nowhere, so the widget changes size only if its layout asks
    // again after a zoom. At a zoom of 1.35 the hint is 172.8 × 216, which toSize() rounds to 173
    // × 216.
    QSize sizeHint() const override
    {
        return QSizeF(AppDimensions::space6xl(), AppDimensions::height7xl()).toSize();
    }
};

// The zoom layer over a page holding one token-sized widget, as the root view stacks them.
class AppScaleShellTest : public ::testing::Test {
protected:
    AppScaleShellTest()
    {
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        probe = new TokenSized;
        // With an alignment set, the layout gives the probe its size hint instead of stretching it
        // over the cell, so a test can compare probe->size() with the tokens.
        layout->addWidget(probe, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch();
        focusable = new QWidget;
        focusable->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(focusable);
        shell = std::make_unique<AppScaleShell>(controller, new UiScaleShortcuts(controller, page));
    }
    // The shell drives the process's scale: the next tests in this process start from the one
    // this test found.
    ~AppScaleShellTest() override
    {
        // The layer sets the zoom back to 1.0 as it goes, so it has to be gone before the saved
        // values are applied, or it would overwrite them. In the key test the pointer has already
        // been released and reset() does nothing.
        shell.reset();
        UiScale::instance().apply(layoutBefore, zoomBefore);
    }

    void show(QSize window)
    {
        shell->resize(window);
        shell->show();
        test::drainEvents();
    }

    // Member initialisers run before the constructor body builds the shell, so these two hold the
    // scale from before the layer touched it.
    const QSizeF layoutBefore = UiScale::instance().layoutSize();
    const double zoomBefore = UiScale::instance().zoom();
    UiScaleController controller;
    QWidget *page;
    TokenSized *probe;
    QWidget *focusable;
    std::unique_ptr<AppScaleShell> shell;
};

} // namespace

// Before the cap, the effective zoom is the automatic zoom times 0.9 times the user's step. For
// 2880 × 1800 at Normal that is 2 × 0.9 × 1.0 = 1.8, and the box is 2880 / 1.8 = 1600 wide. At
// 1280 × 800, Largest would give 1.35, but 1280 / 1.35 is under 960, so the zoom stops at 1280 /
// 960 = 1.3333.
TEST_F(AppScaleShellTest, TheWorkedValuesOfTheZoomLayer)
{
    struct Row {
        QSize window;
        const char *step;
        double zoom;
        QSizeF box;
        // The window with each side capped at 1440 × 900, without the zoom: 1600 × 850 becomes
        // 1440 × 850.
        QSizeF scaler;
        // Follows the box, not the window: the same 1440 wide window gives LargeDesktop, Desktop
        // or Tablet for boxes 1600, 1391.3 and 1066.7 wide.
        ResponsiveBreakpoint breakpoint;
    };
    const Row rows[] = {
        {{1440, 900}, "Normal", 0.9, {1600, 1000}, {1440, 900}, ResponsiveBreakpoint::LargeDesktop},
        {{1440, 900}, "Small", 0.81, {1777.8, 1111.1}, {1440, 900}, ResponsiveBreakpoint::LargeDesktop},
        {{1440, 900}, "Largest", 1.35, {1066.7, 666.7}, {1440, 900}, ResponsiveBreakpoint::Tablet},
        // Capped by the 960 × 600 minimum layout box.
        {{1280, 800}, "Largest", 1.3333, {960, 600}, {1280, 800}, ResponsiveBreakpoint::Tablet},
        {{1280, 800}, "Larger", 1.17, {1094.0, 683.8}, {1280, 800}, ResponsiveBreakpoint::Tablet},
        {{2880, 1800}, "Normal", 1.8, {1600, 1000}, {1440, 900}, ResponsiveBreakpoint::LargeDesktop},
        {{1600, 850}, "Normal", 0.9, {1777.8, 944.4}, {1440, 850}, ResponsiveBreakpoint::LargeDesktop},
        {{1440, 900}, "Large", 1.035, {1391.3, 869.6}, {1440, 900}, ResponsiveBreakpoint::Desktop},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.window.width() << "x" << row.window.height() << " " << row.step);
        const auto step = std::find_if(UiScaleSetting::steps().cbegin(), UiScaleSetting::steps().cend(),
                                       [&](const UiScaleStep &s) { return s.label == row.step; });
        // A label that no step has stops the test here, before the end iterator is dereferenced.
        ASSERT_NE(step, UiScaleSetting::steps().cend());
        controller.choose(step->value);
        show(row.window);

        // The table holds rounded figures, so the tolerances are half a unit of the last digit:
        // 1777.8 stands for 1777.78.
        EXPECT_NEAR(shell->effectiveZoom(), row.zoom, 5e-5);
        EXPECT_NEAR(shell->layoutBoxSize().width(), row.box.width(), 0.05);
        EXPECT_NEAR(shell->layoutBoxSize().height(), row.box.height(), 0.05);
        EXPECT_GE(shell->layoutBoxSize().width(), 960 - 1e-9);
        EXPECT_GE(shell->layoutBoxSize().height(), 600 - 1e-9);
        const UiScale &scale = UiScale::instance();
        EXPECT_EQ(scale.layoutSize(), row.scaler);
        EXPECT_DOUBLE_EQ(scale.zoom(), shell->effectiveZoom());
        // The scaler's units, stretched by the zoom.
        EXPECT_DOUBLE_EQ(scale.widthUnit(), row.scaler.width() / 1440 * shell->effectiveZoom());
        EXPECT_EQ(shell->responsiveWrapper()->breakpoint(), row.breakpoint);
        EXPECT_EQ(shell->responsiveWrapper()->geometry(), shell->rect());

        const RootMediaData media = shell->mediaData();
        EXPECT_NEAR(media.size.width(), row.box.width(), 0.05);
        EXPECT_DOUBLE_EQ(media.devicePixelRatio, shell->devicePixelRatioF() * shell->effectiveZoom());
        EXPECT_EQ(media.textScale, 1.0);
        // The scope carries the user's own choice, without the 0.9 or the automatic zoom.
        EXPECT_EQ(AppScaleShell::maybeOf(probe)->zoom, step->value);
    }
}

TEST_F(AppScaleShellTest, EveryTokenAndLayoutFollowsAZoomChange)
{
    show({1440, 900});
    // A headline that restyles itself when the units change, as screens do.
    auto *headline = new QWidget(page);
    auto *title = new StyledText(QStringLiteral("/login"), DsType::headline(), headline);
    // A style holds the numbers it was made with, so the title needs a fresh one at each change.
    // At step 1.5 the headline becomes 27 × 1.35 = 36.45.
    QObject::connect(&UiScale::instance(), &UiScale::unitsChanged, title, [title] { title->setStyle(DsType::headline()); });
    headline->setGeometry(0, 0, 600, 200);
    const auto headlineSize = [&] { return headline->findChild<StyledText *>()->style().size.value_or(0); };

    QSignalSpy scopeChanges(shell.get(), &AppScaleShell::scopeChanged);
    // The order matters: the check after the loop chooses the last value, 1.15, again and expects
    // no signal.
    for (const double value : {1.5, 0.9, 1.15}) {
        SCOPED_TRACE(value);
        scopeChanges.clear();
        controller.choose(value);
        test::drainEvents();
        const double a = value * 0.9;
        EXPECT_DOUBLE_EQ(UiScale::instance().zoom(), a);
        EXPECT_EQ(scopeChanges.size(), 1);
        // Spacing, text and fixed-pixel tokens read the units when asked...
        EXPECT_DOUBLE_EQ(AppDimensions::space6xl(), 128 * a);
        EXPECT_DOUBLE_EQ(AppTextStyles::body().size.value_or(0), 13 * a);
        EXPECT_DOUBLE_EQ(DsType::body().size.value_or(0), 13 * a);
        // ...and the widgets below the layer lay themselves out and restyle with them.
        EXPECT_EQ(probe->size(), QSizeF(128 * a, 160 * a).toSize());
        EXPECT_DOUBLE_EQ(headlineSize(), 27 * a);
    }

    // Choosing the current value again changes nothing below.
    scopeChanges.clear();
    controller.choose(1.15);
    EXPECT_EQ(scopeChanges.size(), 0);

    // Without the layer the units are back at no zoom.
    shell.reset();
    EXPECT_EQ(UiScale::instance().zoom(), 1.0);
    EXPECT_DOUBLE_EQ(DsType::body().size.value_or(0), 13);
}

TEST_F(AppScaleShellTest, TakingTheLayerDownRebuildsNothingBelowIt)
{
    // At 1440 wide the layer zooms: its going puts the units back, which the views below must not
    // hear while the window they are in is being destroyed (a screen would build widgets there).
    show({1440, 900});
    // At a zoom of 1.0, taking the layer down would change no units and the count below would
    // prove nothing.
    ASSERT_NE(UiScale::instance().zoom(), 1.0);
    int rebuildsBelow = 0;
    // With page as the context object, Qt drops the connection when page dies, so the counter
    // catches signals sent while page still exists.
    QObject::connect(&UiScale::instance(), &UiScale::unitsChanged, page, [&] { ++rebuildsBelow; });
    shell.reset();
    EXPECT_EQ(rebuildsBelow, 0);
    EXPECT_EQ(UiScale::instance().zoom(), 1.0);
}

// Sizes are compared after each side is capped at 1440 × 900. Going from 1600 × 1000 to 1400 × 900
// compares 1440 with 1400 and needs a rescale; below the cap a single pixel, 800 to 801, is
// enough.
TEST(UiScaleRescaleTest, OnlyAChangeOfTheCappedSizeRebuildsTheScaler)
{
    struct Row {
        QSizeF from, to;
        bool rescale;
    };
    const Row rows[] = {
        {{1600, 1000}, {1800, 1100}, false}, // both stay 1440 × 900
        {{1600, 1000}, {1400, 900}, true},
        {{1440, 900}, {2880, 1800}, false},
        {{1280, 800}, {1280, 801}, true},
        {{1920, 850}, {2400, 850}, false}, // 1440 × 850 both
    };
    for (const Row &row : rows)
        EXPECT_EQ(UiScale::rescaleNeeded(row.from, row.to), row.rescale)
            << row.from.width() << "x" << row.from.height() << " -> " << row.to.width() << "x" << row.to.height();
}

// 2880 × 1800 is twice the reference, so 2.0 is the automatic zoom. A user zoom of zero, below
// zero, NaN or infinity counts as 1.0 instead of being multiplied in.
TEST(UiScaleEffectiveZoomTest, UserZoomsThatAreNotAFactorLeaveTheAutomaticZoom)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double user : {1.0, 0.0, -1.0, nan, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(UiScale::effectiveZoomFor({2880, 1800}, std::nullopt, user), 2.0) << user;
    // Zooming in stops where the box would pass the reference; never below the automatic zoom.
    EXPECT_DOUBLE_EQ(UiScale::effectiveZoomFor({1440, 900}, std::nullopt, 1.5), 1.0);
    // The minimum box allows 1000 / 960 in width and 800 / 600 in height; the smaller, about
    // 1.042, wins. In the next case it would allow only 800 / 960 = 0.83, so the automatic 1.0
    // stands.
    EXPECT_DOUBLE_EQ(UiScale::effectiveZoomFor({1000, 800}, QSizeF(960, 600), 1.35), 1000.0 / 960);
    EXPECT_DOUBLE_EQ(UiScale::effectiveZoomFor({800, 500}, QSizeF(960, 600), 1.35), 1.0);
    // Zooming out is never capped.
    EXPECT_DOUBLE_EQ(UiScale::effectiveZoomFor({800, 500}, QSizeF(960, 600), 0.5), 0.5);
}

// The text scale is held between 0.9 and 1.15: 1.3 and 0.8 move to the ends, 1.1 passes, and none
// means 1.0. With a default scope, 1440 × 900 divided by 0.9 gives 1600 × 1000, and the device
// ratio 2 becomes 1.8.
TEST(RootMediaDataTest, ScreensSeeTheBoxTheZoomedRatioAndAClampedTextScale)
{
    UiScaleScope largest;
    largest.zoom = 1.5;
    struct Row {
        QSizeF window;
        std::optional<double> textScale;
        std::optional<UiScaleScope> scope;
        RootMediaData expected;
    };
    const Row rows[] = {
        {{1440, 900}, 1.3, UiScaleScope{}, {{1600, 1000}, 2 * 0.9, 1.15}},
        {{1440, 900}, 0.8, UiScaleScope{}, {{1600, 1000}, 2 * 0.9, 0.9}},
        {{1440, 900}, std::nullopt, UiScaleScope{}, {{1600, 1000}, 2 * 0.9, 1.0}},
        {{1440, 900}, 1.1, largest, {QSizeF(1440, 900) / 1.35, 2 * 1.35, 1.1}},
        // No layer: the automatic zoom only.
        {{2880, 1800}, std::nullopt, std::nullopt, {{1440, 900}, 2 * 2.0, 1.0}},
        {{1280, 800}, std::nullopt, std::nullopt, {{1280, 800}, 2 * 1.0, 1.0}},
    };
    for (const Row &row : rows) {
        const RootMediaData media = rootMediaDataFor(row.window, 2, row.textScale, row.scope);
        EXPECT_NEAR(media.size.width(), row.expected.size.width(), 1e-9);
        EXPECT_NEAR(media.size.height(), row.expected.size.height(), 1e-9);
        EXPECT_DOUBLE_EQ(media.devicePixelRatio, row.expected.devicePixelRatio);
        EXPECT_DOUBLE_EQ(media.textScale, row.expected.textScale);
    }
}

TEST_F(AppScaleShellTest, TheZoomKeysActWhileTheFocusIsInside)
{
    // A local, so it destroys the layer at the end of the test, while the fixture's controller
    // still exists.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *outside = new QWidget;
    outside->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(outside);
    layout->addWidget(shell.release()); // the window owns the layer now
    window.resize(1440, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    // Qt gives keyboard focus within the active window, so setFocus() below has no effect on key
    // handling until activation has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double from, to;
    };
    // Plus and minus move one step along 0.9, 1.0, 1.15, 1.3, 1.5; at 1.5 plus stays where it is,
    // and zero returns to 1.0 from either side.
    const Row rows[] = {
        {Qt::Key_Equal, Qt::ControlModifier, 1.0, 1.15},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, 1.0, 1.15},
        {Qt::Key_Plus, Qt::ControlModifier, 1.0, 1.15},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1.0, 1.15},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1.0, 1.15},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1.5, 1.5},
        {Qt::Key_Minus, Qt::ControlModifier, 1.0, 0.9},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 1.3, 1.15},
        {Qt::Key_0, Qt::ControlModifier, 1.5, 1.0},
        {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, 0.9, 1.0},
        // Not zoom keys.
        {Qt::Key_Equal, Qt::NoModifier, 1.0, 1.0},
        {Qt::Key_0, Qt::AltModifier, 1.3, 1.3},
        {Qt::Key_1, Qt::ControlModifier, 1.3, 1.3},
    };
    focusable->setFocus();
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << QKeySequence(QKeyCombination(row.modifiers, row.key)).toString().toStdString());
        controller.choose(row.from);
        QTest::keyClick(focusable, row.key, row.modifiers);
        EXPECT_EQ(controller.value(), row.to);
    }

    // Held keys repeat.
    controller.choose(0.9);
    // The first press is fresh and the next two are auto-repeats with no release between them: 0.9
    // goes to 1.0, 1.15, then 1.3.
    for (int i = 0; i < 3; ++i)
        QTest::simulateEvent(focusable, true, Qt::Key_Equal, Qt::ControlModifier, QString(), i > 0);
    QTest::simulateEvent(focusable, false, Qt::Key_Equal, Qt::ControlModifier, QString(), false);
    EXPECT_EQ(controller.value(), 1.3);

    // Focus outside the layer: the keys do nothing here.
    outside->setFocus();
    // Not the top step, so a key that did act would show as 1.15.
    controller.choose(1.0);
    QTest::keyClick(outside, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(controller.value(), 1.0);
}
