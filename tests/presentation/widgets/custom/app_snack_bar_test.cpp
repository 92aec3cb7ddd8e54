#include "core/theme/bundled_fonts.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QPainter>
#include <QPointer>
#include <QTest>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class AppSnackBarTest : public test::MotionTest {
protected:
    AppSnackBarTest()
    {
        window.resize(1000, 700);
        window.show();
    }
    QWidget window;
};

} // namespace

TEST(EdgeBarBorder, EqualityHashAndScalingUseColourWidthAndSide)
{
    const EdgeBarBorder bar(0xFF3D8BFF, 2);
    EXPECT_EQ(bar, EdgeBarBorder(0xFF3D8BFF, 2, BorderSide::none()));
    EXPECT_EQ(qHash(bar), qHash(EdgeBarBorder(0xFF3D8BFF, 2)));
    EXPECT_NE(bar, EdgeBarBorder(0xFFFF0000, 2));
    EXPECT_NE(bar, EdgeBarBorder(0xFF3D8BFF, 3));
    EXPECT_NE(bar, EdgeBarBorder(0xFF3D8BFF, 2, BorderSide::inside(0xFF000000, 1)));

    EXPECT_EQ(bar.scaled(0.5), EdgeBarBorder(0xFF3D8BFF, 1));
    const BorderSide side = BorderSide::inside(0xFF00FF00, 2);
    EXPECT_EQ(bar.copyWith(side), EdgeBarBorder(0xFF3D8BFF, 2, side));
    EXPECT_EQ(EdgeBarBorder(0xFF3D8BFF, 2, side).scaled(2).side(), side.scaled(2));
    EXPECT_EQ(bar.dimensions(), QMarginsF(2, 0, 0, 0));

    // The bar on the left edge only, inside the rounded outline.
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    bar.paint(p, QRectF(0, 0, 40, 20));
    p.end();
    EXPECT_EQ(image.pixel(1, 10), 0xFF3D8BFFu);
    EXPECT_EQ(qAlpha(image.pixel(3, 10)), 0);
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 255); // the rounded corner is clipped
}

TEST(AppSnackBarStyle, IsFixedGeistThirteen)
{
    const TextStyle style = appSnackBarTextStyle();
    EXPECT_EQ(style.family, fonts::kGeist);
    EXPECT_EQ(style.size, 13.0);
    EXPECT_EQ(style.weight, 400);
    EXPECT_DOUBLE_EQ(style.lineHeight(), 19.0);
    EXPECT_EQ(style.color, 0xFFC5DCFFu);
}

TEST_F(AppSnackBarTest, FloatsAtTheBottomAndStaysPastItsDisplayTime)
{
    int taken = 0;
    QPointer<AppSnackBar> bar = appSnackBar({QStringLiteral("VIEW"), 0xFF3D8BFF, [&] { ++taken; }});
    EXPECT_EQ(bar->messageText()->text(), "Your session summary is ready.");
    EXPECT_EQ(bar->messageText()->style(), appSnackBarTextStyle());
    EXPECT_EQ(bar->shape(), EdgeBarBorder(0xFF3D8BFF, 2));
    EXPECT_EQ(bar->displayDuration(), 8000ms);
    EXPECT_TRUE(bar->isPersistent());
    EXPECT_EQ(bar->actionButton()->text(), "VIEW");
    EXPECT_EQ(bar->actionButton()->look().foreground, 0xFF3D8BFFu);

    bar->showIn(&window);
    EXPECT_EQ(AppSnackBar::shownIn(&window), bar.data());
    EXPECT_EQ(bar->geometry().left(), 15);
    EXPECT_EQ(bar->geometry().right() + 1, 1000 - 15);
    EXPECT_EQ(bar->geometry().bottom() + 1, 700 - 10);

    advance(9000); // well past 8 s
    test::drainEvents();
    ASSERT_FALSE(bar.isNull());
    EXPECT_TRUE(bar->isVisible());

    window.resize(800, 600); // follows the window
    EXPECT_EQ(bar->geometry().bottom() + 1, 600 - 10);

    QTest::mouseClick(bar->actionButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return bar.isNull(); }));
    EXPECT_EQ(AppSnackBar::shownIn(&window), nullptr);
}

TEST_F(AppSnackBarTest, ANewBarReplacesTheShownOneAndDismissEndsIt)
{
    QPointer<AppSnackBar> first = appSnackBar({QStringLiteral("VIEW"), 0xFF3D8BFF, {}});
    first->showIn(&window);
    QPointer<AppSnackBar> second = appSnackBar({QStringLiteral("OPEN"), 0xFF3D8BFF, {}});
    second->showIn(&window);
    EXPECT_EQ(AppSnackBar::shownIn(&window), second.data());
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }));

    second->dismiss();
    EXPECT_EQ(AppSnackBar::shownIn(&window), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return second.isNull(); }));
}
