#include "core/theme/app_theme.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/text_painter.h"
#include "data/models/hotkey_binding_model.h"
#include "presentation/widgets/custom/animated_border.h"
#include "presentation/widgets/custom/custom_badge.h"
#include "presentation/widgets/custom/custom_circular_meter.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"

#include "../motion/motion_test_fixture.h"

#include <QImage>

#include <cmath>
#include <numbers>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class DisplayKitTest : public test::MotionTest {
protected:
    template <typename W> W *show(W *widget)
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 400);
        widget->setParent(window.get());
        widget->move(20, 20);
        window->show();
        return widget;
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(DisplayKitTest, BadgeFillIsTheGradientElseTheColourElseTheThemeGradient)
{
    const AppBadgeTheme theme;
    const LinearGradientSpec own{{-1, 0}, {1, 0}, {0xFF102036, 0xFF3D8BFF}, {}};
    struct Row {
        const char *name;
        std::optional<LinearGradientSpec> gradient;
        std::optional<QRgb> colour;
        std::optional<LinearGradientSpec> fillGradient;
        std::optional<QRgb> fillColour;
    };
    const Row rows[] = {
        {"both", own, 0xFF44D37A, own, std::nullopt},
        {"colour only", std::nullopt, 0xFF44D37A, std::nullopt, 0xFF44D37A},
        {"neither", std::nullopt, std::nullopt, theme.gradient, std::nullopt},
    };
    for (const Row &r : rows) {
        CustomBadgeOptions o;
        o.gradient = r.gradient;
        o.backgroundColor = r.colour;
        const CustomBadge::Fill fill = CustomBadge::resolveFill(o, theme);
        EXPECT_EQ(fill.gradient, r.fillGradient) << r.name;
        EXPECT_EQ(fill.color, r.fillColour) << r.name;
    }
}

TEST_F(DisplayKitTest, BadgeIsAsLargeAsItsPaddedLabelAndBorder)
{
    CustomBadgeOptions o;
    o.text = QStringLiteral("WIN");
    o.textStyle = AppTextStyles::chip();
    o.paddingHorizontal = 8;
    o.paddingVertical = 2;
    o.borderColor = 0x29FFFFFF;
    CustomBadge themed(o);
    EXPECT_DOUBLE_EQ(themed.borderWidth(), 1.0) << "the theme's border";
    EXPECT_DOUBLE_EQ(themed.borderRadius(), 2.0);
    const QSizeF text = TextPainter::size(o.textStyle, o.text);
    EXPECT_EQ(themed.sizeHint(),
              QSize(int(std::ceil(text.width() + 2 * (8 + 1))), int(std::ceil(text.height() + 2 * (2 + 1)))));

    o.borderWidth = 3;
    o.borderRadius = 6;
    CustomBadge own(o);
    own.resize(own.sizeHint());
    EXPECT_DOUBLE_EQ(own.borderRadius(), 6.0);
    // The label sits inside border and padding, 1 px lower for capitals.
    EXPECT_DOUBLE_EQ(own.labelRect().top(), 3 + 2 + 1.0);
    EXPECT_DOUBLE_EQ(own.labelRect().left(), 3 + 8.0);
}

TEST_F(DisplayKitTest, MeterGeometryFromEmptyToFull)
{
    const double size = 100;
    const double r = 42;
    // 0: the knob would sit at the start, lower left (135°).
    const QPointF start = CustomCircularMeter::knobCentre(0, size);
    EXPECT_NEAR(start.x(), 50 - r * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(start.y(), 50 + r * std::sqrt(0.5), 1e-9);
    // 10: the whole 270°, the knob at the lower right end.
    EXPECT_NEAR(CustomCircularMeter::sweepFor(10), 1.5 * std::numbers::pi, 1e-12);
    const QPointF end = CustomCircularMeter::knobCentre(10, size);
    EXPECT_NEAR(end.x(), 50 + r * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(end.y(), 50 + r * std::sqrt(0.5), 1e-9);
    // 5: straight up.
    const QPointF half = CustomCircularMeter::knobCentre(5, size);
    EXPECT_NEAR(half.x(), 50, 1e-9);
    EXPECT_NEAR(half.y(), 50 - r, 1e-9);

    struct Row {
        double screenWidth;
        bool tablet;
    };
    for (const Row row : {Row{599, false}, Row{600, true}, Row{1199.5, true}, Row{1200, false}})
        EXPECT_EQ(CustomCircularMeter::isTabletWidth(row.screenWidth), row.tablet) << row.screenWidth;
    EXPECT_DOUBLE_EQ(CustomCircularMeter::knobRadius(16, false), 8);
    EXPECT_DOUBLE_EQ(CustomCircularMeter::knobRadius(16, true), 4);
    EXPECT_DOUBLE_EQ(CustomCircularMeter::whiteKnobRadius(100, false), 4);
    EXPECT_DOUBLE_EQ(CustomCircularMeter::whiteKnobRadius(100, true), 2.8);
}

TEST_F(DisplayKitTest, MeterWithZeroShowsOnlyTheTrack)
{
    auto *meter = show(new CustomCircularMeter(0, 120, 0xFF44D37A, 16));
    meter->resize(meter->sizeHint());
    EXPECT_EQ(meter->numberText(), QStringLiteral("0.00"));
    const QImage picture = meter->grab().toImage();
    // The knob's spot at 0 (lower left on the arc) carries the track colour, not the progress one.
    const QPointF knob = CustomCircularMeter::knobCentre(0, 120);
    const QColor at = picture.pixelColor(knob.toPoint());
    EXPECT_NE(at.rgb() & 0xFFFFFF, QRgb(0x44D37A));
    EXPECT_NE(at.rgb() & 0xFFFFFF, QRgb(0xFFFFFF));
}

TEST_F(DisplayKitTest, MeterCountsToItsValueAndBackFromWhereItStands)
{
    auto *meter = show(new CustomCircularMeter(7, 120, 0xFF44D37A, 16));
    EXPECT_TRUE(meter->isAnimating());
    advance(752);
    const double midway = meter->shownValue();
    EXPECT_GT(midway, 3.5) << "ease-out: well past half the value at half the time";
    EXPECT_LT(midway, 7.0);
    advance(800);
    EXPECT_DOUBLE_EQ(meter->shownValue(), 7.0);
    EXPECT_EQ(meter->numberText(), QStringLiteral("7.00"));

    meter->setValue(3);
    advance(32);
    EXPECT_LT(meter->shownValue(), 7.0);
    EXPECT_GT(meter->shownValue(), 3.0) << "backwards from the shown value";
    advance(1500);
    EXPECT_DOUBLE_EQ(meter->shownValue(), 3.0);
}

TEST_F(DisplayKitTest, MeterRedrawsItsArcOnlyWhenWhatItShowsChanges)
{
    auto *meter = show(new CustomCircularMeter(10, 120, 0xFF44D37A, 16));
    advance(1600);
    meter->grab();
    const int drawn = meter->drawingCount();
    meter->grab();
    meter->grab();
    EXPECT_EQ(meter->drawingCount(), drawn);
    meter->setProgressColor(0xFFFF4D4D);
    meter->grab();
    EXPECT_EQ(meter->drawingCount(), drawn + 1);
    meter->setKnobSize(20);
    meter->grab();
    EXPECT_EQ(meter->drawingCount(), drawn + 2);
}

TEST_F(DisplayKitTest, HotkeyCapsTouchAndNoKeysTakeNoSpace)
{
    HotkeyChipWidget none;
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));

    const QStringList tokens = SingleHotkey({QStringLiteral("ctrl"), QStringLiteral("shift")}, QStringLiteral("k"))
                                   .toDisplayTokens();
    HotkeyChipWidget chip(tokens);
    const QList<QRectF> caps = chip.capRects();
    ASSERT_EQ(caps.size(), tokens.size());
    const TextStyle style = HotkeyChipWidget::capStyle();
    for (int i = 0; i < caps.size(); ++i) {
        EXPECT_DOUBLE_EQ(caps[i].width(), TextPainter::width(style, tokens[i]) + 2 * (8 + 1)) << i;
        EXPECT_DOUBLE_EQ(caps[i].height(), style.lineHeight() + 2 * (4 + 1));
        if (i > 0) {
            EXPECT_DOUBLE_EQ(caps[i].left(), caps[i - 1].right()) << "no gap between caps";
        }
    }
    EXPECT_EQ(chip.sizeHint().width(), int(std::ceil(caps.last().right())));
}

TEST_F(DisplayKitTest, AnimatedBorderTurnsItsGradientAxisClockwise)
{
    struct Row {
        double t;
        QSizeF box;
        QPointF begin;
    };
    const Row rows[] = {
        {0.0, {200, 100}, {1, 0}},     // along the long side: the axis reaches the short ends
        {0.25, {200, 100}, {0, 2}},    // pointing down, beyond the box vertically
        {0.5, {100, 100}, {-1, 0}},
        {0.75, {100, 100}, {0, -1}},
    };
    for (const Row &r : rows) {
        const auto [begin, end] = AnimatedBorder::gradientAxis(r.t, r.box);
        EXPECT_NEAR(begin.x(), r.begin.x(), 1e-9) << r.t;
        EXPECT_NEAR(begin.y(), r.begin.y(), 1e-9) << r.t;
        EXPECT_EQ(end, -begin);
    }
}

TEST_F(DisplayKitTest, AnimatedBorderTurnsOnlyInTheForeground)
{
    auto *inner = new QWidget;
    auto *border = show(new AnimatedBorder(300, 80, inner));
    EXPECT_EQ(border->size(), QSize(300, 80));
    EXPECT_EQ(inner->geometry(), QRect(2, 2, 296, 76)) << "the child sits 2 px inside";
    EXPECT_TRUE(border->isTurning());
    advance(1008);
    EXPECT_NEAR(border->turn(), 0.252, 0.001);

    setLifecycle(LifecycleState::Inactive);
    EXPECT_FALSE(border->isTurning());
    const double frozen = border->turn();
    advance(2000);
    EXPECT_DOUBLE_EQ(border->turn(), frozen) << "frozen where it was";

    setLifecycle(LifecycleState::Resumed);
    EXPECT_TRUE(border->isTurning());
    EXPECT_DOUBLE_EQ(border->turn(), frozen) << "resumes from there";
    advance(1008);
    EXPECT_NEAR(border->turn(), std::fmod(frozen + 0.252, 1.0), 0.001);

    setLifecycle(LifecycleState::Hidden);
    auto *late = new AnimatedBorder(100, 40, new QWidget);
    EXPECT_FALSE(late->isTurning()) << "created in the background: does not start";
    setLifecycle(LifecycleState::Resumed);
    EXPECT_TRUE(late->isTurning());
    delete late;
}

TEST_F(DisplayKitTest, UnderReducedMotionTheMeterJumpsAndTheBorderStandsStill)
{
    MotionEnvironment::setReducedOverride(true);
    auto *meter = show(new CustomCircularMeter(6.5, 120, 0xFF44D37A, 16));
    EXPECT_FALSE(meter->isAnimating());
    EXPECT_EQ(meter->numberText(), QStringLiteral("6.50"));
    meter->setValue(2);
    EXPECT_FALSE(meter->isAnimating());
    EXPECT_DOUBLE_EQ(meter->shownValue(), 2.0);

    AnimatedBorder border(200, 40, new QWidget);
    EXPECT_FALSE(border.isTurning());
    setLifecycle(LifecycleState::Hidden);
    setLifecycle(LifecycleState::Resumed);
    EXPECT_FALSE(border.isTurning()) << "returning to the foreground does not start it either";
}
