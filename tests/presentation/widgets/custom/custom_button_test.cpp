#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/palette.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/interaction_states.h"

#include "../../../core/theme/scoped_layout_size.h"
#include "../motion/motion_test_fixture.h"

#include <QTest>

using namespace kestrevan;
using S = WidgetState;

namespace {

class CustomButtonTest : public test::MotionTest {};

const QList<BoxShadow> kBlueGlow{BoxShadow{0x8C3D8BFF, {0, 0}, 12, 0}};

} // namespace

TEST_F(CustomButtonTest, EachVariantResolvesToItsColours)
{
    struct Case {
        const char *name;
        CustomButtonOptions options;
        ButtonVariant variant;
        QRgb fill, foreground, glow;
        std::optional<BorderSide> outline;
    };
    const auto hair = BorderSide::inside(0x29FFFFFF, 1);
    const Case cases[] = {
        {"filled", {}, ButtonVariant::Filled, 0xFFC5DCFF, 0xFF04080E, 0xFFC5DCFF, std::nullopt},
        {"filled, own fill",
         {.backgroundColor = 0xFFFF4D4D},
         ButtonVariant::Filled,
         0xFFFF4D4D,
         0xFF04080E,
         0xFFFF4D4D,
         std::nullopt},
        {"outlined",
         {.variant = ButtonVariant::Outlined},
         ButtonVariant::Outlined,
         0x00000000,
         0xFFC5DCFF,
         0xFFC5DCFF,
         hair},
        {"outlined ignores the fill, glows in its border",
         {.variant = ButtonVariant::Outlined, .backgroundColor = 0xFFFF0000, .borderColor = 0xFF00FF00},
         ButtonVariant::Outlined,
         0x00000000,
         0xFFC5DCFF,
         0xFF00FF00,
         BorderSide::inside(0xFF00FF00, 1)},
        {"isOutlined wins over the variant",
         {.isOutlined = true, .variant = ButtonVariant::Text},
         ButtonVariant::Outlined,
         0x00000000,
         0xFFC5DCFF,
         0xFFC5DCFF,
         hair},
        {"text",
         {.variant = ButtonVariant::Text},
         ButtonVariant::Text,
         0x00000000,
         0xFF8FA6C4,
         0xFF8FA6C4,
         std::nullopt},
        {"text keeps its fill",
         {.variant = ButtonVariant::Text, .backgroundColor = 0xFF102036},
         ButtonVariant::Text,
         0xFF102036,
         0xFF8FA6C4,
         0xFF8FA6C4,
         std::nullopt},
        {"underlined",
         {.variant = ButtonVariant::Underlined, .backgroundColor = 0xFF102036},
         ButtonVariant::Underlined,
         0x00000000,
         0xFF32B4F4,
         0xFF32B4F4,
         std::nullopt},
        {"text colour is everyone's foreground",
         {.variant = ButtonVariant::Outlined, .textColor = 0xFF123456},
         ButtonVariant::Outlined,
         0x00000000,
         0xFF123456,
         0xFF123456,
         hair},
    };
    for (const Case &c : cases) {
        const ButtonLook look = CustomButton::resolve(c.options);
        EXPECT_EQ(look.variant, c.variant) << c.name;
        EXPECT_EQ(look.fill, c.fill) << c.name;
        EXPECT_EQ(look.foreground, c.foreground) << c.name;
        EXPECT_EQ(look.labelStyle.color, c.foreground) << c.name;
        EXPECT_EQ(look.glowColor, c.glow) << c.name;
        EXPECT_EQ(look.outline, c.outline) << c.name;
    }
    // Overlays follow the foreground: pressed 0.1, hovered 0.06, nothing for focus.
    const ButtonLook filled = CustomButton::resolve({});
    EXPECT_EQ(filled.overlay(S::Pressed | S::Hovered), palette::withOpacity(0xFF04080E, 0.1));
    EXPECT_EQ(filled.overlay(S::Hovered), palette::withOpacity(0xFF04080E, 0.06));
    EXPECT_EQ(filled.overlay(S::Focused), std::nullopt);
    // The declared variant underlines, in the text colour when given.
    const ButtonLook underlined =
        CustomButton::resolve({.variant = ButtonVariant::Underlined, .textColor = 0xFF00FF00});
    EXPECT_TRUE(underlined.underline);
    EXPECT_EQ(underlined.underlineColor, 0xFF00FF00);
    EXPECT_FALSE(CustomButton::resolve({.variant = ButtonVariant::Text}).underline);
}

TEST_F(CustomButtonTest, EachVariantTakesItsLookFromItsThemeStyle)
{
    ThemeData theme = *AppTheme::darkTheme();
    theme.filledButton.background = 0xFF112233;
    theme.filledButton.foreground = 0xFF445566;
    theme.outlinedButton.restingSide = BorderSide::inside(0xFF778899, 2);
    theme.textButton.foreground = 0xFFAABBCC;
    theme.textButton.glowsAtRest = true;
    theme.underlinedButton.underline = false;
    struct Case {
        const char *name;
        CustomButtonOptions options;
        QRgb fill, foreground;
        std::optional<BorderSide> outline;
        bool glows, underline;
    };
    const Case cases[] = {
        {"filled", {}, 0xFF112233, 0xFF445566, std::nullopt, true, false},
        {"filled in another colour",
         {.backgroundColor = 0xFFFF0000},
         0xFFFF0000,
         0xFF445566,
         std::nullopt,
         false,
         false},
        {"outlined",
         {.variant = ButtonVariant::Outlined},
         0,
         0xFFC5DCFF,
         BorderSide::inside(0xFF778899, 2),
         false,
         false},
        {"outlined in its own border colour keeps the style's width",
         {.variant = ButtonVariant::Outlined, .borderColor = 0xFF00FF00},
         0,
         0xFFC5DCFF,
         BorderSide::inside(0xFF00FF00, 2),
         false,
         false},
        {"text, whose style glows",
         {.variant = ButtonVariant::Text},
         0,
         0xFFAABBCC,
         std::nullopt,
         true,
         false},
        {"underlined, whose style draws no line",
         {.variant = ButtonVariant::Underlined},
         0,
         0xFF32B4F4,
         std::nullopt,
         false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ButtonLook look = CustomButton::resolve(c.options, theme);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.foreground, c.foreground);
        EXPECT_EQ(look.outline, c.outline);
        EXPECT_EQ(!look.restGlows.isEmpty(), c.glows);
        EXPECT_EQ(look.underline, c.underline);
    }
}

TEST_F(CustomButtonTest, OnlyLightFilledButtonsGlowAtRestUnlessTold)
{
    struct Case {
        const char *name;
        CustomButtonOptions options;
        bool glows;
    };
    const auto on = [] {};
    const Case cases[] = {
        {"filled", {.onPressed = on}, true},
        {"filled in the light colour", {.onPressed = on, .backgroundColor = 0xFFC5DCFF}, true},
        {"filled red", {.onPressed = on, .backgroundColor = 0xFFFF4D4D}, false},
        {"filled red, glow forced", {.onPressed = on, .backgroundColor = 0xFFFF4D4D, .glow = true}, true},
        {"filled, glow off", {.onPressed = on, .glow = false}, false},
        {"outlined", {.onPressed = on, .variant = ButtonVariant::Outlined}, false},
        {"text, glow forced", {.onPressed = on, .variant = ButtonVariant::Text, .glow = true}, true},
    };
    for (const Case &c : cases) {
        CustomButton button(c.options);
        EXPECT_EQ(button.look().restGlows, c.glows ? kBlueGlow : QList<BoxShadow>{}) << c.name;
        EXPECT_EQ(button.surface().params().restGlows, button.look().restGlows) << c.name;
        EXPECT_TRUE(button.surface().params().enabled) << c.name;
    }
    // Disabled with the glow forced: the surface is inert, so no glow shows.
    CustomButton disabled({.glow = true});
    EXPECT_FALSE(disabled.surface().params().enabled);
}

TEST_F(CustomButtonTest, HeightsFollowTheSizeAndOnlyLargeSizesFollowTheScaler)
{
    struct Case {
        ButtonSize size;
        double designHeight;
        bool scaled;
        QSizeF cut;
    };
    const Case cases[] = {
        {ButtonSize::Small, 36, false, {4, 7}},
        {ButtonSize::Medium, 44, false, {6, 11}},
        {ButtonSize::Large, 52, true, {6, 11}},
        {ButtonSize::ExtraLarge, 60, true, {9, 16}},
    };
    for (const QSizeF layout : {QSizeF(1440, 900), QSizeF(1080, 800)}) {
        test::ScopedLayoutSize scale(layout);
        const double unit = UiScale::instance().widthUnit();
        for (const Case &c : cases) {
            CustomButton button({.text = QStringLiteral("GO"), .onPressed = [] {}, .size = c.size});
            const int expected =
                static_cast<int>(std::round(c.scaled ? c.designHeight * unit : c.designHeight));
            EXPECT_EQ(button.sizeHint().height(), expected)
                << buttonSizeName(c.size).toStdString() << " " << unit;
            EXPECT_EQ(button.surface().params().shape, CutShapeBorder(c.cut));
        }
    }
    EXPECT_EQ(CustomButton::labelStyleFor(ButtonSize::Small), AppTextStyles::buttonSmall());
    EXPECT_EQ(CustomButton::labelStyleFor(ButtonSize::Large), AppTextStyles::control());

    CustomButton fixed({.text = QStringLiteral("GO"), .width = 200.0, .height = 30.0});
    EXPECT_EQ(fixed.sizeHint(), QSize(200, 30));
    CustomButton full({.text = QStringLiteral("GO"), .isFullWidth = true});
    EXPECT_EQ(full.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // The label decides the width: padding of 24 width units on each side.
    CustomButton natural({.text = QStringLiteral("GO")});
    EXPECT_EQ(natural.look().padding, QMarginsF(AppDimensions::spaceXl(), 10, AppDimensions::spaceXl(), 10));
}

TEST_F(CustomButtonTest, ARadiusReplacesTheCutCornersEverywhere)
{
    CustomButton rounded({.text = QStringLiteral("GO"), .onPressed = [] {}, .borderRadius = 4.0});
    EXPECT_EQ(rounded.surface().params().shape, std::nullopt);
    EXPECT_EQ(rounded.surface().params().borderRadius, 4);
    QPainterPath expected;
    expected.addRoundedRect(QRectF(0, 0, 100, 44), 4, 4);
    EXPECT_EQ(rounded.surface().outline(QRectF(0, 0, 100, 44)), expected);

    CustomButton cut({.text = QStringLiteral("GO"), .onPressed = [] {}});
    EXPECT_EQ(cut.surface().outline(QRectF(0, 0, 100, 44)),
              CutShapeBorder::pathFor(QRectF(0, 0, 100, 44), {6, 11}));
    EXPECT_DOUBLE_EQ(cut.surface().params().borderRadius, AppDimensions::radiusMd());
}

TEST_F(CustomButtonTest, TheNamedButtonsFixTheirLooks)
{
    std::unique_ptr<CustomButton> primary(CustomButton::primary([] {}, {.text = QStringLiteral("GO")}));
    EXPECT_EQ(primary->look().fill, 0xFFC5DCFF);
    EXPECT_EQ(primary->look().foreground, 0xFF04080E);
    EXPECT_EQ(primary->look().restGlows, kBlueGlow);
    std::unique_ptr<CustomButton> tinted(
        CustomButton::primary([] {}, {.text = QStringLiteral("GO"), .textColor = 0xFF3D8BFF}));
    EXPECT_EQ(tinted->look().foreground, 0xFF3D8BFF);

    std::unique_ptr<CustomButton> outlined(CustomButton::outlined([] {}, {.text = QStringLiteral("NO")}));
    std::unique_ptr<CustomButton> ghost(CustomButton::ghost([] {}, {.text = QStringLiteral("NO")}));
    EXPECT_EQ(outlined->look().variant, ButtonVariant::Outlined);
    EXPECT_EQ(outlined->look().outline, BorderSide::inside(0x29FFFFFF, 1));
    // A ghost button is the outlined one without a radius: the same look and feedback.
    EXPECT_EQ(ghost->look().fill, outlined->look().fill);
    EXPECT_EQ(ghost->look().foreground, outlined->look().foreground);
    EXPECT_EQ(ghost->look().outline, outlined->look().outline);
    EXPECT_EQ(ghost->surface().params(), outlined->surface().params());
    EXPECT_EQ(ghost->sizeHint(), outlined->sizeHint());
}

TEST_F(CustomButtonTest, ADisabledButtonIgnoresInputAndFades)
{
    QWidget window;
    auto *button = new CustomButton({.text = QStringLiteral("GO")}, &window);
    button->resize(button->sizeHint());
    window.show();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->surface().isInert());
    EXPECT_TRUE(button->cursor().shape() == Qt::ArrowCursor);
    EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus); // focusable once enabled, not now
    button->states().set(S::Hovered, true);
    EXPECT_FALSE(button->surface().isHovered());

    // Drawn at 45 %: the opaque light fill comes out at 45 % alpha.
    QImage shot(button->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    button->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(shot.pixel(8, shot.height() / 2)), qRound(255 * 0.45));
}

TEST_F(CustomButtonTest, ClicksAndKeysRunTheCallback)
{
    QWidget window;
    int presses = 0;
    auto *button = new CustomButton({.text = QStringLiteral("GO"), .onPressed = [&] { ++presses; }}, &window);
    button->resize(button->sizeHint());
    window.show();
    EXPECT_TRUE(button->cursor().shape() == Qt::PointingHandCursor);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(button->accessibleName(), "GO");
}

TEST_F(CustomButtonTest, CustomContentReplacesTheLabelAndTakesTheForeground)
{
    auto *content = new QWidget;
    content->setFixedSize(80, 20);
    CustomButton button({.text = QStringLiteral("IGNORED"),
                         .customContent = content,
                         .onPressed = [] {},
                         .variant = ButtonVariant::Outlined,
                         .textColor = 0xFF3D8BFF});
    EXPECT_EQ(button.customContent(), content);
    EXPECT_EQ(content->parentWidget(), &button);
    EXPECT_TRUE(content->testAttribute(Qt::WA_TransparentForMouseEvents)); // clicks reach the button
    EXPECT_EQ(content->palette().color(QPalette::WindowText).rgba(), 0xFF3D8BFF);
    const double pad = 2 * AppDimensions::spaceXl();
    EXPECT_EQ(button.sizeHint().width(), static_cast<int>(std::ceil(80 + pad)));
    button.resize(300, 44);
    button.show();
    EXPECT_EQ(content->geometry().center(), button.rect().center());

    // Disabled: the content fades with the button.
    auto *faded = new QWidget;
    CustomButton off({.customContent = faded, .textColor = 0xFF3D8BFF});
    EXPECT_EQ(faded->palette().color(QPalette::WindowText).alpha(), qRound(255 * 0.45));
}
