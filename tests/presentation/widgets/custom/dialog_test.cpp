/*
 * Opens dialogs over a page in a real window and checks their layout, the ways they close and the
 * motion of their surface. Showing one puts a route with a barrier into the window and returns a
 * future: an action completes it with a value, a dismissal or the loss of the window with an
 * invalid QVariant. The route may go later than the future finishes, so the loops wait for route()
 * to become null before the next dialog. Animations are instant unless a test switches them back
 * on and moves the clock with advance().
 */
#include "core/theme/app_theme.h"
#include "core/theme/ds_type.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/reveal.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class FixedBox final : public QWidget {
public:
    explicit FixedBox(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// A page in a window, with a widget under where dialogs open that counts the clicks it gets.
class DialogTest : public test::MotionTest {
protected:
    DialogTest()
    {
        // The flag is static and outlives the fixture, which is why the destructor turns it off
        // again. Tests that watch a transition turn it off themselves.
        AnimationTicker::setInstant(true);
        window.resize(1200, 800);
        // The window owns the counter, which covers it completely, so a click that gets past a
        // barrier is counted wherever it lands.
        below = new ClickCounter(&window);
        below->setGeometry(0, 0, 1200, 800);
        window.show();
    }
    ~DialogTest() override { AnimationTicker::setInstant(false); }

    struct ClickCounter final : QWidget {
        using QWidget::QWidget;
        int clicks = 0;
        void mousePressEvent(QMouseEvent *) override { ++clicks; }
    };

    // Searches all descendants of the window and gives null when no dialog is open. It can't tell
    // two routes apart, so callers need at most one to be there.
    DialogRoute *route() const { return window.findChild<DialogRoute *>(); }
    static void clickAt(QWidget *w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }

    QWidget window;
    ClickCounter *below;
};

} // namespace

TEST_F(DialogTest, TheBodyStacksItsPartsWithTheFixedGaps)
{
    const CustomDialogTheme &theme = AppTheme::darkTheme()->customDialog();
    auto *image = new FixedBox({48, 48});
    CustomDialog withImage(
        {.image = image, .title = QStringLiteral("Reset?"), .description = QStringLiteral("Sure.")});
    // No route lays this dialog out, so it takes its size from its own hint before the geometry is
    // read.
    withImage.resize(withImage.sizeHint());
    withImage.show();
    DsDialogBody *body = withImage.body();
    const int pad = static_cast<int>(theme.paddingVertical);
    EXPECT_EQ(withImage.width(), static_cast<int>(theme.width));
    EXPECT_EQ(image->geometry(), QRect(24, pad, 48, 48));
    // The positions build on each other: the padding, 48 px of image and 16 px of gap lead to the
    // title, and 8 px more separate it from the description. QRect::bottom() is the last row
    // inside the rectangle, so 1 is added to get its edge.
    EXPECT_EQ(body->titleText()->y(), pad + 48 + 16);
    EXPECT_EQ(body->descriptionText()->y(), body->titleText()->geometry().bottom() + 1 + 8);
    // The title keeps 32 px free for the close button; the description takes the full width.
    EXPECT_EQ(body->titleText()->width(), 580 - 48 - 32);
    EXPECT_EQ(body->descriptionText()->width(), 580 - 48);
    EXPECT_EQ(body->titleText()->style(), DsType::title());
    EXPECT_EQ(body->descriptionText()->style(), DsType::body());
    // No actions: the dialog ends with the description and its padding.
    EXPECT_EQ(withImage.height(), body->descriptionText()->geometry().bottom() + 1 + pad);

    CustomDialog plain({.title = QStringLiteral("Updated"), .description = QString(), .extraTitleGap = true});
    plain.resize(plain.sizeHint());
    plain.show();
    EXPECT_EQ(plain.body()->titleText()->y(), pad + 8); // no image: the title leads, after the extra gap

    // The close button sits closeTop below the top and closeRight left of the right edge.
    QWidget *close = withImage.closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->y(), static_cast<int>(theme.closeTop));
    EXPECT_EQ(close->geometry().right() + 1, 580 - static_cast<int>(theme.closeRight));
    EXPECT_EQ(close->toolTip(), "Close");
}

TEST_F(DialogTest, ActionsShareTheRowEquallyAfterA24PixelGap)
{
    QList<QWidget *> actions;
    for (int i = 0; i < 3; ++i)
        actions.append(new CustomButton({.text = QStringLiteral("A%1").arg(i), .onPressed = [] {}}));
    NonDismissibleDialog dialog({.title = QStringLiteral("Dota 2 not found"),
                                 .description = QStringLiteral("Pick."),
                                 .content = new FixedBox({300, 20}),
                                 .actions = actions});
    dialog.resize(dialog.sizeHint());
    dialog.show();
    EXPECT_EQ(dialog.closeButton(), nullptr);
    DsDialogBody *body = dialog.body();
    EXPECT_EQ(body->titleText()->width(), 580 - 48); // no room kept for a close button
    EXPECT_EQ(body->content()->y(), body->descriptionText()->geometry().bottom() + 1 + 16);
    const int row = body->content()->geometry().bottom() + 1 + 24;
    // Of the 580 px, 48 go to the side padding and 24 to two gaps of 12, which leaves 508 / 3 =
    // 169.33 px for each button. They start near 24, 205.33 and 386.67; widgets stand on whole
    // pixels, hence the tolerance of 1.
    const double share = (580 - 48 - 2 * 12) / 3.0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actions[i]->y(), row);
        EXPECT_NEAR(actions[i]->width(), share, 1.0);
        EXPECT_NEAR(actions[i]->x(), 24 + i * (share + 12), 1.0);
    }
    EXPECT_EQ(actions[2]->geometry().right() + 1, 580 - 24);
}

TEST_F(DialogTest, ANonDismissibleDialogClosesOnlyThroughItsActions)
{
    // The lambda below is made before this pointer is assigned, so it has to capture it by
    // reference. A copy would keep the null, while the reference finds the button when the click
    // comes.
    CustomButton *confirm = nullptr;
    confirm =
        new CustomButton({.text = QStringLiteral("OK"), .onPressed = [&] { closeDialogOf(confirm, 42); }});
    QFuture<QVariant> result = NonDismissibleDialog::show(
        below, new NonDismissibleDialog({.title = QStringLiteral("Update required"), .actions = {confirm}}));
    DialogRoute *r = route();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->options().barrierColor, 0xCC000000u);
    EXPECT_EQ(r->geometry(), window.rect());

    QTest::keyClick(r, Qt::Key_Escape);
    // The click goes to the native window, so Qt itself picks the widget under the point. Sent
    // straight to the route, it would not show that the barrier lies on top of the page.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      QPoint(5, 5)); // the barrier, as the user hits it
    QTest::mouseClick(r, Qt::BackButton, {}, QPoint(5, 5));
    EXPECT_FALSE(r->maybePop());
    // A close that was only queued would run here, so the checks below catch a late one too.
    test::drainEvents();
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(route(), r);
    EXPECT_EQ(below->clicks, 0); // the barrier keeps clicks from the page

    clickAt(confirm, QPoint(5, 5));
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), QVariant(42));
    EXPECT_TRUE(test::waitUntil([&] { return route() == nullptr; }));
}

TEST_F(DialogTest, AnOrdinaryDialogClosesOnEscapeBarrierAndItsCloseButton)
{
    struct Case {
        const char *name;
        std::function<void(DialogRoute *, CustomDialog *)> dismiss;
    };
    const Case cases[] = {
        {"escape", [](DialogRoute *r, CustomDialog *) { QTest::keyClick(r, Qt::Key_Escape); }},
        {"barrier",
         [this](DialogRoute *, CustomDialog *) {
             QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
         }},
        {"back", [](DialogRoute *r, CustomDialog *) { EXPECT_TRUE(r->maybePop()); }},
        {"close button",
         [](DialogRoute *, CustomDialog *d) {
             clickAt(d->closeButton(), d->closeButton()->rect().center());
         }},
    };
    for (const Case &c : cases) {
        auto *dialog =
            new CustomDialog({.title = QStringLiteral("Log out?"), .description = QStringLiteral("Sure?")});
        QFuture<QVariant> result = CustomDialog::show(below, dialog);
        DialogRoute *r = route();
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->options().barrierColor, AppTheme::darkTheme()->customDialog().barrierColor);
        // A click on the dialog itself is not a barrier click.
        clickAt(r, dialog->geometry().center());
        EXPECT_FALSE(result.isFinished()) << c.name;

        c.dismiss(r, dialog);
        EXPECT_TRUE(result.isFinished()) << c.name;
        // The invalid QVariant lets a caller tell a dismissal from an action, which passes a value
        // of its own, such as the 42 in the test above.
        EXPECT_FALSE(result.result().isValid()) << c.name; // dismissed: no result
        // The next round looks the route up through the window again and could find this one if it
        // were still closing.
        EXPECT_TRUE(test::waitUntil([&] { return route() == nullptr; })) << c.name;
    }
    EXPECT_EQ(below->clicks, 0);
}

TEST_F(DialogTest, TheSurfaceFadesAndRisesInOnlyInTheForeground)
{
    AnimationTicker::setInstant(false);
    auto *dialog = new CustomDialog({.title = QStringLiteral("Exported")});
    CustomDialog::show(below, dialog);
    Reveal *reveal = dialog->reveal();
    EXPECT_EQ(reveal->child(), dialog->surface());
    EXPECT_EQ(reveal->geometry(), dialog->rect());
    EXPECT_TRUE(reveal->isEntering());
    EXPECT_DOUBLE_EQ(reveal->opacity(), 0.0);
    EXPECT_DOUBLE_EQ(reveal->offset(), DsDialogFrame::kRise);
    // 112 ms is just over half of the 220 ms. The checks leave the exact curve open: the opacity
    // must be past one half, and the rise under way but not over.
    advance(112);
    EXPECT_GT(reveal->opacity(), 0.5);
    EXPECT_LT(reveal->offset(), DsDialogFrame::kRise);
    EXPECT_GT(reveal->offset(), 0.0);
    advance(112); // 220 ms in all
    EXPECT_FALSE(reveal->isEntering());
    EXPECT_DOUBLE_EQ(reveal->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(reveal->offset(), 0.0);
    EXPECT_EQ(dialog->surface()->geometry(), dialog->rect()); // the live surface is back in place
    route()->close();

    // Opened in the background: at rest at once.
    setLifecycle(LifecycleState::Hidden);
    auto *hidden = new CustomDialog({.title = QStringLiteral("Exported")});
    CustomDialog::show(below, hidden);
    // The clock has not moved since the dialog was shown, so an entrance that had started would
    // still be running here.
    EXPECT_FALSE(hidden->reveal()->isEntering());
    EXPECT_EQ(hidden->surface()->geometry(), hidden->rect());
}

TEST_F(DialogTest, UnderReducedMotionTheSurfaceOnlyFades)
{
    AnimationTicker::setInstant(false);
    MotionEnvironment::setReducedOverride(true);
    auto *dialog = new CustomDialog({.title = QStringLiteral("Exported")});
    CustomDialog::show(below, dialog);
    advance(64);
    // 64 of 120 ms give an opacity of 0.533. A linear fade allows an exact check, where the full
    // motion above is only held between bounds.
    EXPECT_NEAR(dialog->reveal()->opacity(), 64.0 / 120.0, 1e-9); // linear, 120 ms
    EXPECT_DOUBLE_EQ(dialog->reveal()->offset(), 0.0);
    advance(64);
    EXPECT_FALSE(dialog->reveal()->isEntering());
}

TEST_F(DialogTest, AWindowClosingUnderAnOpenDialogStillCompletesItsFuture)
{
    // The host is on the heap so that the test can destroy it while the dialog is open. The future
    // is a separate handle and can still be read afterwards.
    auto host = std::make_unique<QWidget>();
    host->resize(800, 600);
    host->show();
    QFuture<QVariant> result = NonDismissibleDialog::show(
        host.get(), new NonDismissibleDialog({.title = QStringLiteral("Update required")}));
    EXPECT_FALSE(result.isFinished());
    host.reset();
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().isValid());

    // Nowhere to show it: completed at once.
    QFuture<QVariant> nowhere = CustomDialog::show(nullptr, new CustomDialog({.title = QStringLiteral("x")}));
    ASSERT_TRUE(nowhere.isFinished());
    EXPECT_FALSE(nowhere.result().isValid());
}

TEST_F(DialogTest, TheCloseButtonClosesOnItsKeysAndOnlyOnAClickThatEndsOnIt)
{
    struct Case {
        const char *name;
        std::function<void(QWidget *)> act;
        bool closes;
    };
    // Makes an action that sends one key press straight to the button, whether or not it has the
    // focus. Everything is captured by value because the action runs after this call has returned.
    // No release follows, so the press alone has to close the dialog.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false) {
        return [=](QWidget *button) {
            QKeyEvent press(QEvent::KeyPress, k, modifiers, QString(), autoRepeat);
            QApplication::sendEvent(button, &press);
        };
    };
    const Case cases[] = {
        {"return", key(Qt::Key_Return), true},
        {"keypad enter", key(Qt::Key_Enter, Qt::KeypadModifier), true},
        {"space", key(Qt::Key_Space), true},
        {"a held key's repeat", key(Qt::Key_Return, {}, true), false},
        {"another key", key(Qt::Key_C), false},
        {"a press that ends away from it",
         [](QWidget *button) {
             // Both events go to the button, as Qt does while a mouse button is held down. The
             // release lies 20 px beyond its corner, so the button has to look at the position and
             // not just at the release.
             QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
             QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().bottomRight() + QPoint(20, 20));
         },
         false},
    };
    for (const Case &c : cases) {
        auto *dialog = new CustomDialog({.title = QStringLiteral("Log out?")});
        QFuture<QVariant> result = CustomDialog::show(below, dialog);
        c.act(dialog->closeButton());
        EXPECT_EQ(result.isFinished(), c.closes) << c.name;
        // This dialog was meant to stay open, so it is closed by hand. Otherwise the wait below
        // would run out and the next round could find the old route.
        if (!c.closes)
            route()->close();
        EXPECT_TRUE(test::waitUntil([&] { return route() == nullptr; })) << c.name;
    }
}

TEST_F(DialogTest, TheCloseButtonShowsItsHoverCircleAndNoOtherFeedback)
{
    auto *dialog = new CustomDialog({.title = QStringLiteral("Log out?")});
    CustomDialog::show(below, dialog);
    auto *close = qobject_cast<DialogCloseButton *>(dialog->closeButton());
    ASSERT_NE(close, nullptr);
    const CustomDialogTheme &theme = AppTheme::darkTheme()->customDialog();
    // 24 + 2 * 3.75 = 31.5, which is rounded up to 32.
    EXPECT_EQ(close->sizeHint(), QSize(32, 32)); // the 24 px icon and the theme's padding of 3.75
    EXPECT_EQ(close->iconColor(), theme.closeIconColor);

    // Left of the icon, inside the circle.
    const QPoint side(3, close->height() / 2);
    // grab() paints the widget anew, so a call shows the states as they are at that moment. At
    // half height the circle is at its widest, while a centred 24 px icon starts at x = 4, so x =
    // 3 shows the circle alone.
    const auto shown = [&] { return close->grab().toImage().pixel(side); };
    EXPECT_NE(shown(), theme.closeHoverColor);
    close->states().set(WidgetState::Hovered, true);
    EXPECT_TRUE(close->isHovered());
    EXPECT_EQ(shown(), theme.closeHoverColor);

    // Focused and pressed, it neither moves nor shows a ring: the circle is its look.
    EXPECT_EQ(close->focusPolicy(), Qt::StrongFocus);
    close->states().set(WidgetState::Focused, true);
    close->states().set(WidgetState::Pressed, true);
    EXPECT_TRUE(close->surface().isInert());
    EXPECT_FALSE(close->surface().isRingVisible());
    EXPECT_DOUBLE_EQ(close->surface().scale(), 1.0);
    EXPECT_TRUE(close->cursor().shape() == Qt::PointingHandCursor);
    // Focus and press are still set here, so the circle depends on the hover state alone.
    close->states().set(WidgetState::Hovered, false);
    EXPECT_NE(shown(), theme.closeHoverColor);
}
