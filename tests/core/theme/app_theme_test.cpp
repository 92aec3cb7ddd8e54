#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"

#include "scoped_layout_size.h"

#include <QLinearGradient>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevan;
using kestrevan::test::ScopedLayoutSize;

namespace {

using S = WidgetState;

class AppThemeTest : public ::testing::Test {
protected:
    void SetUp() override { AppTheme::resetCacheForTesting(); }
    void TearDown() override { AppTheme::resetCacheForTesting(); }

    ScopedLayoutSize m_canvas{QSizeF(1440, 900)};
};

} // namespace

TEST_F(AppThemeTest, CachedUntilTheTextUnitChanges)
{
    const auto first = AppTheme::darkTheme();
    EXPECT_EQ(AppTheme::darkTheme().get(), first.get());

    // Only the height changed: same text unit, same object.
    UiScale::instance().setLayoutSize({1440, 700});
    EXPECT_EQ(AppTheme::darkTheme().get(), first.get());

    UiScale::instance().setLayoutSize({1280, 800});
    const auto narrower = AppTheme::darkTheme();
    ASSERT_NE(narrower.get(), first.get());
    EXPECT_DOUBLE_EQ(*narrower->textTheme.bodyMedium.size, 13 * 1280.0 / 1440);
    EXPECT_DOUBLE_EQ(*narrower->tooltip.text.size, 11 * 1280.0 / 1440);
    EXPECT_DOUBLE_EQ(*narrower->input.hint.size, 13 * 1280.0 / 1440);
    // Everything but the text is unchanged.
    EXPECT_EQ(narrower->colorScheme.outline, first->colorScheme.outline);
    EXPECT_EQ(narrower->outlinedButton.side({}), first->outlinedButton.side({}));
    EXPECT_EQ(narrower->customDialog(), first->customDialog());
    EXPECT_EQ(narrower->tooltip.padding, first->tooltip.padding);
    EXPECT_EQ(AppTheme::darkTheme().get(), narrower.get());
}

TEST_F(AppThemeTest, SchemeSurfacesAndExtensions)
{
    const auto theme = AppTheme::darkTheme();
    EXPECT_TRUE(theme->dark);
    EXPECT_EQ(theme->scaffoldBackground, 0xFF04080Eu);
    EXPECT_EQ(theme->colorScheme.primary, 0xFF3D8BFFu);
    EXPECT_EQ(theme->colorScheme.onPrimary, 0xFF04101Fu);
    EXPECT_EQ(theme->colorScheme.onError, 0xFF04080Eu);
    EXPECT_EQ(theme->colorScheme.outlineVariant, 0x14FFFFFFu);
    EXPECT_EQ(theme->card.color, 0xFF0A111Bu);
    EXPECT_EQ(theme->dialog.color, 0xFF070D16u);
    for (const PanelStyle *panel :
         {&theme->card, &theme->dialog, &theme->popupMenu, &theme->snackBar, &theme->bottomSheet})
        EXPECT_DOUBLE_EQ(panel->radius, 2);
    EXPECT_EQ(theme->tooltip.waitDuration.count(), 80);
    EXPECT_EQ(theme->tooltip.showDuration.count(), 8000);
    EXPECT_EQ(theme->tooltip.exitDuration.count(), 60);
    EXPECT_EQ(theme->tooltip.text.color, 0xFF8FA6C4u);

    EXPECT_DOUBLE_EQ(theme->glow->intensity, 1.0);
    EXPECT_DOUBLE_EQ(theme->customContainer().glassBlurSigma, 75);
    EXPECT_EQ(theme->customContainer().innerShadows, QList<BoxShadow>({{0x4710346B, {0, 0}, 13.2, 0}}));
    EXPECT_DOUBLE_EQ(theme->customDialog().closeButtonPadding, 3.75);
    EXPECT_EQ(theme->badgeWidget().gradient.colors, QList<QRgb>({0x33FFFFFF, 0x1AFFFFFF}));

    // A theme missing an extension fails loudly rather than drawing with made-up values.
    ThemeData bare;
    EXPECT_THROW(bare.customContainer(), std::logic_error);
    EXPECT_THROW(bare.customDialog(), std::logic_error);
    EXPECT_THROW(bare.badgeWidget(), std::logic_error);
}

TEST_F(AppThemeTest, ButtonsResolveTheirStatesInOrder)
{
    const auto theme = AppTheme::darkTheme();
    const ButtonStyle &elevated = theme->elevatedButton;
    const ButtonStyle &outlined = theme->outlinedButton;
    const ButtonStyle &text = theme->textButton;

    // Disabled: colours at 45 % of their opacity; a transparent background stays transparent.
    EXPECT_EQ(elevated.backgroundColor(S::Disabled), palette::withOpacity(0xFFC5DCFF, 0.45));
    EXPECT_EQ(elevated.foregroundColor(S::Disabled), palette::withOpacity(0xFF04080E, 0.45));
    EXPECT_EQ(elevated.backgroundColor({}), 0xFFC5DCFFu);
    EXPECT_EQ(text.backgroundColor(S::Disabled), 0x00000000u);
    EXPECT_EQ(elevated.elevation, 0.0);

    struct SideCase {
        const char *name;
        const ButtonStyle *style;
        WidgetStates states;
        std::optional<BorderSide> side;
    };
    const SideCase sides[] = {
        {"outlined resting", &outlined, {}, BorderSide::inside(0x29FFFFFF, 1)},
        {"outlined focused", &outlined, S::Focused, BorderSide::inside(0xFF3D8BFF, 2)},
        {"outlined disabled", &outlined, S::Disabled | S::Focused,
         BorderSide::inside(palette::withOpacity(0xFFF1F5F9, 0.12), 1)},
        {"text disabled", &text, S::Disabled, std::nullopt},
        {"text focused", &text, S::Focused, BorderSide::inside(0xFF3D8BFF, 2)},
    };
    for (const SideCase &c : sides) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style->side(c.states), c.side);
    }

    struct OverlayCase {
        WidgetStates states;
        std::optional<double> opacity;
    };
    const OverlayCase overlays[] = {
        {{}, std::nullopt},
        {S::Hovered, 0.06},
        {S::Focused, 0.10},
        {S::Hovered | S::Pressed, 0.10}, // pressed wins over hovered
        {S::Hovered | S::Focused, 0.06},
    };
    for (const OverlayCase &c : overlays) {
        const std::optional<QRgb> overlay = outlined.overlayColor(c.states);
        ASSERT_EQ(overlay.has_value(), c.opacity.has_value());
        if (c.opacity) {
            EXPECT_EQ(*overlay, palette::withOpacity(0xFFC5DCFF, *c.opacity));
        }
    }
    EXPECT_EQ(elevated.cursor(S::Disabled), Qt::ArrowCursor);
    EXPECT_EQ(elevated.cursor(S::Hovered), Qt::PointingHandCursor);
    EXPECT_EQ(elevated.shape, CutShapeBorder({6, 11}));
    EXPECT_FALSE(theme->iconButton.shape.has_value());
    EXPECT_FALSE(theme->iconButton.background.has_value());
    EXPECT_EQ(theme->iconButton.overlayColor(S::Hovered), palette::withOpacity(0xFFF1F5F9, 0.06));
}

TEST_F(AppThemeTest, TheHouseButtonVariantsAreThemeStyles)
{
    const auto theme = AppTheme::darkTheme();
    struct Case {
        const char *name;
        const ButtonStyle *style;
        QRgb background, foreground;
        bool glowsAtRest, underline;
    };
    const Case cases[] = {
        {"filled", &theme->filledButton, 0xFFC5DCFF, 0xFF04080E, true, false},
        {"outlined", &theme->outlinedButton, 0x00000000, 0xFFC5DCFF, false, false},
        {"text", &theme->textButton, 0x00000000, 0xFF8FA6C4, false, false},
        {"underlined", &theme->underlinedButton, 0x00000000, 0xFF32B4F4, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style->background, c.background);
        EXPECT_EQ(c.style->foreground, c.foreground);
        EXPECT_EQ(c.style->glowsAtRest, c.glowsAtRest);
        EXPECT_EQ(c.style->underline, c.underline);
        // Every variant glows in the same blue when a button asks for it.
        EXPECT_EQ(c.style->restGlow, (BoxShadow{0x8C3D8BFF, {0, 0}, 12, 0}));
    }
}

// The colours the kit's widgets used to carry themselves, now in the theme: the house look must
// not move when a token does.
TEST_F(AppThemeTest, KitAndSettingsStylesKeepTheHouseColours)
{
    const auto theme = AppTheme::darkTheme();
    const KitStyles &kit = theme->kit;
    const SettingsStyles &settings = theme->settings;
    const CustomDialogTheme &dialog = theme->customDialog();
    struct Case {
        const char *name;
        QRgb actual;
        QRgb expected;
    };
    const Case cases[] = {
        {"scrim: black at 54 %", tokens::scrim, 0x8A000000},
        {"blocking scrim: black at 80 %", tokens::scrimBlocking, 0xCC000000},
        {"selection: accent at 40 %", tokens::selection, 0x663D8BFF},
        {"shadow: black at 40 %", tokens::shadow, 0x66000000},
        {"dialog surface", dialog.surfaceColor, 0xFF0A111B},
        {"dialog barrier", dialog.barrierColor, 0x8A000000},
        {"blocking dialog barrier", dialog.blockingBarrierColor, 0xCC000000},
        {"close icon", dialog.closeIconColor, 0xFF8FA6C4},
        {"close hover", dialog.closeHoverColor, 0xFF0F1725},
        {"focus ring", kit.pressable.focusRing, 0xFFC5DCFF},
        {"press wash", kit.pressable.wash, 0xFFFFFFFF},
        {"snack bar", kit.snackBar.background, 0xFF0F1725},
        {"snack bar edge", kit.snackBar.bar, 0xFF3D8BFF},
        {"snack bar icon", kit.snackBar.icon, 0xFF8FA6C4},
        {"snack bar text", kit.snackBar.text, 0xFFC5DCFF},
        {"snack bar action", kit.snackBar.action, 0xFF3D8BFF},
        {"meter track", kit.circularMeter.track, 0xFF2A3A4D},
        {"meter number", kit.circularMeter.number, 0xFFF1F5F9},
        {"meter knob", kit.circularMeter.knob, 0xFFFFFFFF},
        {"avatar placeholder", kit.profileImage.placeholderFill, 0xFF1E293B},
        {"avatar placeholder icon", kit.profileImage.placeholderIcon, 0xFF94A3B8},
        {"flat avatar border", kit.profileImage.flatBorder, 0x29FFFFFF},
        {"hover card", kit.hoverCard.fill, 0xFF04070C},
        {"hover card border", kit.hoverCard.border, 0xFF262D3A},
        {"turning border from", kit.animatedBorder.from, 0xFF315996},
        {"turning border to", kit.animatedBorder.to, 0xFF96B5FA},
        {"key cap", kit.keyCap.fill, 0xFF0A111B},
        {"key cap border", kit.keyCap.border, 0x29FFFFFF},
        {"select sweep", kit.selectSweep.fill, 0xFF3D8BFF},
        {"settings group", settings.group.background, 0xFF070D16},
        {"link row hover", settings.linkRow.hover, 0xFF0A111B},
        {"link row icon", settings.linkRow.icon, 0xFF8FA6C4},
        {"tag border", settings.tag.border, 0x29FFFFFF},
        {"tag text", settings.tag.text, 0xFF8FA6C4},
        {"field label", settings.field.label, 0xFF8FA6C4},
        {"field error", settings.field.error, 0xFFFF4D4D},
        {"result line", settings.resultLine.text, 0xFF8FA6C4},
        {"result line error", settings.resultLine.error, 0xFFFF4D4D},
        {"settings dialog", settings.dialog.background, 0xFF070D16},
        {"destructive fill", settings.dialog.destructiveFill, 0xFFFF4D4D},
        {"destructive ink", settings.dialog.destructiveInk, 0xFF04080E},
        {"slider track", settings.slider.inactiveTrackColor, 0xFF0F1725},
        {"slider thumb shadow", settings.slider.thumbShadowColor, 0x66000000},
        {"entered text", theme->input.textColor, 0xFFC5DCFF},
        {"caret", theme->input.cursorColor, 0xFF3D8BFF},
        {"text selection", theme->input.selectionColor, 0x663D8BFF},
        {"divider", theme->divider.color, 0x14FFFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(kit.profileImage.ring.colors, QList<QRgb>({0x4D277CFF, 0x4DECF0EF, 0x33E8EAED}));
    EXPECT_EQ(kit.profileImage.shadows, AppColors::profileImageBoxShadows());
    EXPECT_EQ(theme->chip.selectedGlow, (BoxShadow{0x8C3D8BFF, {0, 0}, 12, 0}));
}

TEST_F(AppThemeTest, FieldsChipsAndSwitchesFollowTheirStates)
{
    const auto theme = AppTheme::darkTheme();
    const InputStyle &input = theme->input;
    struct FieldCase {
        WidgetStates states;
        QRgb border;
        QRgb label;
        QRgb fill;
    };
    const FieldCase fields[] = {
        {{}, 0x29FFFFFF, 0xFF7088A8, 0xFF0A111B},
        {S::Focused, 0xFF3D8BFF, 0xFF3D8BFF, 0xFF102036},
        {S::Error, 0xFFFF4D4D, 0xFFFF4D4D, 0xFF0A111B},
        {S::Error | S::Focused, 0xFFFF4D4D, 0xFFFF4D4D, 0xFF102036},
        {S::Disabled, 0x14FFFFFF, 0xFF7088A8, palette::withOpacity(0xFF0A111B, 0.45)},
    };
    for (const FieldCase &c : fields) {
        SCOPED_TRACE(testing::Message() << c.states.toInt());
        EXPECT_EQ(input.borderFor(c.states).borderSide().color, c.border);
        EXPECT_EQ(input.borderFor(c.states).cut(), QSizeF(6, 11));
        EXPECT_EQ(input.floatingLabel(c.states).color, c.label);
        EXPECT_EQ(input.fillColor(c.states), c.fill);
    }
    EXPECT_TRUE(input.labelAlwaysFloats);
    EXPECT_EQ(input.hint.color, 0xFF7088A8u);
    EXPECT_EQ(input.error.color, 0xFFFF4D4Du);

    const ChipStyle &chip = theme->chip;
    EXPECT_EQ(chip.fill(S::Selected), 0xFF3D8BFFu);
    EXPECT_EQ(chip.fill(S::Disabled), palette::withOpacity(0xFF0A111B, 0.45));
    EXPECT_EQ(chip.side(S::Selected), BorderSide::inside(0xFF3D8BFF, 1));
    EXPECT_EQ(chip.side({}), BorderSide::inside(0x29FFFFFF, 1));
    EXPECT_EQ(chip.labelColor(S::Selected | S::Disabled), 0xFF04101Fu);
    EXPECT_EQ(chip.labelColor(S::Disabled), 0xFF7088A8u);
    EXPECT_EQ(chip.labelColor({}), 0xFF8FA6C4u);

    const SwitchStyle &toggle = theme->switchStyle;
    EXPECT_EQ(toggle.thumbColor(S::Selected), 0xFF3D8BFFu);
    EXPECT_EQ(toggle.thumbColor(S::Disabled), palette::withOpacity(0xFF7088A8, 0.45));
    EXPECT_EQ(toggle.trackColor(S::Selected), 0xFF102036u);
    EXPECT_EQ(toggle.trackColor({}), 0xFF0F1725u);
    EXPECT_EQ(toggle.trackOutlineColor({}), 0x29FFFFFFu);
}

TEST(GlowTheme, ScalesShadowsByIntensity)
{
    const QList<BoxShadow> shadows{{0x8C3D8BFF, {0, 2}, 12, 1}, {0xFF000000, {0, 0}, 4, 0}};
    EXPECT_TRUE(GlowTheme{0}.scale(shadows).isEmpty());
    EXPECT_TRUE(GlowTheme{-0.5}.scale(shadows).isEmpty());
    const QList<BoxShadow> full = GlowTheme{1}.scale(shadows);
    EXPECT_TRUE(full.isSharedWith(shadows)); // the same list, not a copy
    const QList<BoxShadow> half = GlowTheme{0.5}.scale(shadows);
    ASSERT_EQ(half.size(), 2);
    EXPECT_EQ(half[0], (BoxShadow{0x463D8BFF, {0, 2}, 12, 1}));
    EXPECT_EQ(half[1], (BoxShadow{0x80000000, {0, 0}, 4, 0}));

    EXPECT_DOUBLE_EQ(GlowTheme::of(nullptr).intensity, 1.0);
    ThemeData withoutGlow;
    EXPECT_DOUBLE_EQ(GlowTheme::of(&withoutGlow).intensity, 1.0);
    withoutGlow.glow = GlowTheme{0.3};
    EXPECT_DOUBLE_EQ(GlowTheme::of(&withoutGlow).intensity, 0.3);

    const GlowTheme a{0.8}, b{1.0};
    EXPECT_DOUBLE_EQ(a.lerp(&b, 2).intensity, 1.0);
    EXPECT_DOUBLE_EQ(a.lerp(&b, -10).intensity, 0.0);
    EXPECT_DOUBLE_EQ(a.lerp(&b, 0.5).intensity, 0.9);
    EXPECT_EQ(a.lerp(nullptr, 0.5), a);
}

TEST(ThemeExtensions, InterpolateFieldByField)
{
    const CustomContainerTheme a;
    CustomContainerTheme b;
    b.backgroundColor = 0xFF000000;
    b.paddingHorizontal = 8;
    b.alignment = {1, 0};
    b.innerShadows = {};
    const CustomContainerTheme mid = a.lerp(&b, 0.5);
    EXPECT_DOUBLE_EQ(mid.paddingHorizontal, 16);
    EXPECT_EQ(mid.alignment, QPointF(0, 0));
    EXPECT_EQ(mid.backgroundColor, palette::lerpColor(0xFF070D16, 0xFF000000, 0.5));
    // A shadow only one side has fades with the fraction.
    ASSERT_EQ(mid.innerShadows.size(), 1);
    EXPECT_DOUBLE_EQ(mid.innerShadows[0].blurRadius, 13.2 * 0.5);
    EXPECT_EQ(a.lerp(&b, 0), a);
    EXPECT_EQ(a.lerp(nullptr, 0.5), a);

    CustomDialogTheme wide;
    wide.width = 780;
    wide.barrierColor = 0xFF000000;
    EXPECT_DOUBLE_EQ(CustomDialogTheme{}.lerp(&wide, 0.25).width, 630);
    EXPECT_EQ(CustomDialogTheme{}.lerp(&wide, 0.5).barrierColor,
              palette::lerpColor(0x8A000000, 0xFF000000, 0.5));
    EXPECT_EQ(CustomDialogTheme{}.lerp(&wide, 0.5).closeIconColor, CustomDialogTheme{}.closeIconColor);
    AppBadgeTheme thick;
    thick.borderWidth = 3;
    EXPECT_DOUBLE_EQ(AppBadgeTheme{}.lerp(&thick, 0.5).borderWidth, 2);
}

TEST(AppColors, GradientsAndShadows)
{
    const LinearGradientSpec loss = AppColors::sessionSingleMatchGradient(true);
    const LinearGradientSpec win = AppColors::sessionSingleMatchGradient(false);
    EXPECT_EQ(loss.colors.first(), palette::withOpacity(0xFFEF4444, 0.2));
    EXPECT_EQ(win.colors.first(), palette::withOpacity(0xFF489766, 0.4));
    for (const LinearGradientSpec &g : {loss, win}) {
        EXPECT_EQ(qAlpha(g.colors.last()), 0);
        EXPECT_EQ(g.stops, QList<double>({0.1445, 0.7832}));
        EXPECT_EQ(g.begin, QPointF(-0.8, -0.6));
        EXPECT_EQ(g.end, QPointF(0.8, 0.6));
    }
    EXPECT_TRUE(AppColors::isLossResult("  LOSS "));
    EXPECT_FALSE(AppColors::isLossResult("win"));
    EXPECT_FALSE(AppColors::isLossResult("lost"));

    const QList<BoxShadow> halo = AppColors::profileImageBoxShadows();
    ASSERT_EQ(halo.size(), 2);
    EXPECT_EQ(halo[0], (BoxShadow{0x1AFFFFFF, {0, 1}, 5.2, 0}));
    EXPECT_EQ(halo[1], (BoxShadow{0x1A006DFC, {0, 1}, 2, 4}));

    // Gradients are laid out on the box they fill, from its alignments.
    const QLinearGradient glass = AppColors::glassDefaultGradient().toGradient(QRectF(0, 0, 200, 100));
    EXPECT_EQ(glass.start(), QPointF(0, 0));
    EXPECT_EQ(glass.finalStop(), QPointF(200, 100));
    const LinearGradientSpec container = CustomContainerTheme{}.gradient;
    EXPECT_EQ(container.toGradient(QRectF(0, 0, 100, 50)).start(), QPointF(-16.5, 25));
    EXPECT_EQ(container.colorAt(0.5), palette::lerpColor(0xFF000E22, 0x00000000, 0.5));
}
