/*
 * Exercises the loading, error and empty-state views through their accessors: which child widgets
 * exist for given constructor arguments, and how sizes and padding follow the width. A null
 * pointer from an accessor means the view has no such part. Tests that depend on layout resize and
 * show the view, then drain the event queue before reading it; tests of construction or size hints
 * skip the show. Callbacks count into locals captured by reference, so a test can tell how often a
 * button acted.
 */
#include "presentation/widgets/status/app_error_widget.h"
#include "presentation/widgets/status/empty_state.h"
#include "presentation/widgets/status/kestrevan_loader.h"
#include "presentation/widgets/status/loading_widget.h"

#include "core/theme/app_dimensions.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/kestrevan_mark.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QTest>

using namespace kestrevan;

namespace {

class StatusViewsTest : public test::MotionTest {};

} // namespace

TEST_F(StatusViewsTest, LoadingWithoutTitleOrMessageIsTheMarkAlone)
{
    // The arguments are the mark's size, title, message and the bare flag. With no size given the
    // mark falls back to 140, and since nothing else takes space the whole view has the same size
    // hint.
    LoadingWidget loading(std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(loading.loader()->sizeHint(), QSize(140, 140));
    EXPECT_EQ(loading.title(), nullptr);
    EXPECT_EQ(loading.ellipsis(), nullptr);
    EXPECT_EQ(loading.message(), nullptr);
    EXPECT_EQ(loading.panel(), nullptr);
    EXPECT_EQ(loading.sizeHint(), QSize(140, 140));
}

TEST_F(StatusViewsTest, LoadingPanelPaddingFollowsTheWidthAndBareHasNone)
{
    // The rows at 1200 and 1199 pin the breakpoint: 1200 still gets the wide padding, while one
    // pixel less drops to 24 above and below and none at the sides.
    const struct {
        int width;
        double vertical;
        double horizontal;
    } rows[] = {
        {1440, AppDimensions::paddingHeight5xl(), AppDimensions::sessionSummaryImageDimension()},
        {1200, AppDimensions::paddingHeight5xl(), AppDimensions::sessionSummaryImageDimension()},
        {1199, 24, 0},
        {600, 24, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.width);
        LoadingWidget framed(std::nullopt, QStringLiteral("Loading matches"), QStringLiteral("This takes a moment"));
        framed.resize(row.width, 700);
        framed.show();
        // The padding is read only after the resize and show events have been handled, because it
        // depends on the width the view really got.
        test::drainEvents();
        ASSERT_NE(framed.panel(), nullptr);
        EXPECT_DOUBLE_EQ(framed.panel()->options().paddingVertical.value(), row.vertical);
        EXPECT_DOUBLE_EQ(framed.panel()->options().paddingHorizontal.value(), row.horizontal);
        // The mark's grandparent is the panel, so exactly one content widget sits between them;
        // inserting another layer breaks this check.
        EXPECT_EQ(framed.loader()->parentWidget()->parentWidget(), framed.panel());

        LoadingWidget bare(std::nullopt, QStringLiteral("Loading matches"), std::nullopt, true);
        bare.resize(row.width, 700);
        bare.show();
        test::drainEvents();
        EXPECT_EQ(bare.panel(), nullptr);
        // Searching the descendants as well proves that no container was built at all, not merely
        // that the accessor hides one.
        EXPECT_EQ(bare.findChild<CustomContainer *>(), nullptr);
    }
}

TEST_F(StatusViewsTest, LoadingTitleCarriesTheTintedEllipsisAndTheMessageIsCappedAtFourLines)
{
    LoadingWidget loading(96.0, QStringLiteral("Loading"), QStringLiteral("Fetching your last matches"));
    EXPECT_EQ(loading.loader()->sizeHint(), QSize(96, 96));
    ASSERT_NE(loading.ellipsis(), nullptr);
    EXPECT_EQ(loading.ellipsis()->asset(), LoadingWidget::kEllipsisAsset);
    EXPECT_EQ(loading.title()->maxLines(), 1);
    EXPECT_EQ(loading.message()->maxLines(), 4);
    // The mask drops the vertical flags, so the check holds whatever vertical alignment the label
    // uses.
    EXPECT_EQ(loading.message()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_F(StatusViewsTest, ErrorViewRetries)
{
    int retries = 0;
    AppErrorWidget error(QStringLiteral("Unable to Load Data"), QStringLiteral("Error checking profile publicity"),
                         [&] { ++retries; });
    error.resize(600, 400);
    error.show();
    test::drainEvents();
    EXPECT_EQ(error.title()->text(), QStringLiteral("Unable to Load Data"));
    EXPECT_EQ(error.message()->text(), QStringLiteral("Error checking profile publicity"));
    EXPECT_EQ(error.retryButton()->accessibleName(), QStringLiteral("Try Again"));
    EXPECT_TRUE(error.retryButton()->isEnabled());
    // The click position is in the button's own coordinates, hence rect() and not geometry(),
    // which is relative to the parent.
    QTest::mouseClick(error.retryButton(), Qt::LeftButton, {}, error.retryButton()->rect().center());
    EXPECT_EQ(retries, 1);
    // Centred: the button's middle is the view's.
    EXPECT_NEAR(error.retryButton()->geometry().center().x(), 300, 1);
}

TEST_F(StatusViewsTest, EmptyStateShowsAButtonOnlyWithLabelAndAction)
{
    int actions = 0;
    const struct {
        const char *name;
        std::optional<QString> label;
        bool action;
        bool button;
    } rows[] = {
        {"label and action", QStringLiteral("Play a match"), true, true},
        {"label without action", QStringLiteral("Play a match"), false, false},
        {"action without label", std::nullopt, true, false},
        {"neither", std::nullopt, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Stays an empty std::function when the row has no action; the view must treat that like a
        // missing label and build no button.
        std::function<void()> action;
        if (row.action)
            action = [&] { ++actions; };
        EmptyState empty(QStringLiteral("No matches yet"), QStringLiteral("Your games show up here."), row.label, action);
        EXPECT_EQ(empty.actionButton() != nullptr, row.button);
        EXPECT_EQ(empty.findChild<CustomButton *>() != nullptr, row.button);
        EXPECT_EQ(empty.mark()->markSize(), 48.0);
        EXPECT_EQ(empty.mark()->color(), 0xFF7088A8u);
        EXPECT_FALSE(empty.mark()->glow());
        if (empty.actionButton()) {
            EXPECT_EQ(empty.actionButton()->text(), *row.label);
            empty.actionButton()->activate();
        }
    }
    // Of the four rows just the first builds a button, so activating whatever button exists adds
    // up to one call.
    EXPECT_EQ(actions, 1);
}

TEST_F(StatusViewsTest, EmptyStateMessageIsAtMost280Wide)
{
    // The text is long enough to need wrapping, otherwise the width cap would not be put to the
    // test.
    EmptyState empty(QStringLiteral("No matches yet"),
                     QStringLiteral("Your games show up here after you play one with the coach running in the "
                                    "background, which takes a few minutes."));
    empty.resize(900, 600);
    empty.show();
    test::drainEvents();
    EXPECT_LE(empty.message()->sizeHint().width(), 280);
    // Offered 900, the label must still report the height it needs when wrapped at 280. If it
    // answered for one long line, the layout would reserve too little height for the wrapped text.
    EXPECT_EQ(empty.message()->heightForWidth(900), empty.message()->heightForWidth(280));
}
