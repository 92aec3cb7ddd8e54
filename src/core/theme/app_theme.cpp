#include "core/theme/app_theme.h"

#include "core/theme/color_tokens.h"
#include "core/theme/ui_scale.h"

#include <stdexcept>

namespace kestrevan {

namespace {

struct ThemeCache {
    std::shared_ptr<const ThemeData> theme;
    std::optional<double> textUnit;
};

ThemeCache &cache()
{
    static ThemeCache instance;
    return instance;
}

const CutShapeBorder kDefaultCut{CutShapeBorder::kCutDefault};

ButtonStyle buttonFeel(QRgb overlayBase, std::optional<BorderSide> restingSide,
                       std::optional<CutShapeBorder> shape)
{
    ButtonStyle style;
    style.overlayBase = overlayBase;
    style.restingSide = restingSide;
    style.shape = shape;
    return style;
}

ButtonStyle withColors(ButtonStyle style, QRgb background, QRgb foreground)
{
    style.background = background;
    style.foreground = foreground;
    return style;
}

InputStyle inputTheme(double f)
{
    using namespace tokens;
    InputStyle input;
    input.label = AppTextStyles::eyebrowAt(f);
    input.floatingLabelBase = AppTextStyles::eyebrowAt(f);
    input.labelAlwaysFloats = true;
    input.hint = AppTextStyles::bodyAt(f).withColor(textMuted);
    input.helper = AppTextStyles::smallAt(f);
    input.error = AppTextStyles::smallAt(f).withColor(danger);
    input.contentPadding = {12, 12, 12, 12};
    input.filled = true;
    input.focusColor = clear;
    input.hoverColor = clear;
    const auto side = [](QRgb color) {
        return CutInputBorder(CutShapeBorder::kCutDefault, BorderSide::inside(color, 1));
    };
    input.border = side(border);
    input.enabledBorder = side(border);
    input.disabledBorder = side(divider);
    input.focusedBorder = side(accent);
    input.errorBorder = side(danger);
    input.focusedErrorBorder = side(danger);
    return input;
}

} // namespace

const CustomContainerTheme &ThemeData::customContainer() const
{
    if (!customContainerExtension)
        throw std::logic_error("theme has no CustomContainerTheme");
    return *customContainerExtension;
}

const CustomDialogTheme &ThemeData::customDialog() const
{
    if (!customDialogExtension)
        throw std::logic_error("theme has no CustomDialogTheme");
    return *customDialogExtension;
}

const AppBadgeTheme &ThemeData::badgeWidget() const
{
    if (!badgeExtension)
        throw std::logic_error("theme has no AppBadgeTheme");
    return *badgeExtension;
}

std::shared_ptr<const ThemeData> AppTheme::darkTheme()
{
    ThemeCache &c = cache();
    const double u = UiScale::instance().textUnit();
    if (c.theme && c.textUnit && *c.textUnit == u)
        return c.theme;
    c.textUnit = u;
    c.theme = buildDarkTheme(u);
    return c.theme;
}

void AppTheme::resetCacheForTesting()
{
    cache() = {};
}

std::shared_ptr<ThemeData> AppTheme::buildDarkTheme(double f)
{
    using namespace tokens;
    auto theme = std::make_shared<ThemeData>();
    ThemeData &t = *theme;
    t.dark = true;
    t.scaffoldBackground = surfacePage;
    t.canvasColor = surfacePage;
    t.textTheme = AppTextStyles::designTextTheme(f);
    t.colorScheme = {.primary = accent,
                     .onPrimary = inkOnAccent,
                     .secondary = secondary,
                     .onSecondary = inkOnSecondary,
                     .error = danger,
                     .onError = inkOnLight,
                     .surface = surfacePanel,
                     .onSurface = textStrong,
                     .onSurfaceVariant = textBody,
                     .outline = border,
                     .outlineVariant = divider};
    t.appBar = {surfacePage, textBright, 0};
    t.card = {surfaceRaised, 0, 2};
    t.dialog = {surfacePanel, 0, 2};
    t.popupMenu = {std::nullopt, 0, 2};
    t.snackBar = {std::nullopt, 0, 2};
    t.bottomSheet = {std::nullopt, 0, 2};

    t.tooltip.padding = {12, 8, 12, 8};
    t.tooltip.fill = surfaceOverlay;
    t.tooltip.border = BorderSide::inside(border, 1);
    t.tooltip.radius = 2;
    t.tooltip.text = AppTextStyles::smallAt(f).withColor(textBody);

    t.divider = {divider, 1};
    t.icon = {24, textBright};
    t.legacyButtonColor = fillLight;

    // The variants of the house button; the filled one glows at rest.
    t.elevatedButton = withColors(buttonFeel(inkOnLight, std::nullopt, kDefaultCut), fillLight, inkOnLight);
    t.elevatedButton.elevation = 0;
    t.filledButton = withColors(buttonFeel(inkOnLight, std::nullopt, kDefaultCut), fillLight, inkOnLight);
    t.filledButton.glowsAtRest = true;
    t.outlinedButton =
        withColors(buttonFeel(fillLight, BorderSide::inside(border, 1), kDefaultCut), clear, fillLight);
    t.textButton = withColors(buttonFeel(textBody, std::nullopt, kDefaultCut), clear, textBody);
    t.underlinedButton = withColors(buttonFeel(link, std::nullopt, kDefaultCut), clear, link);
    t.underlinedButton.underline = true;
    t.iconButton = buttonFeel(textBright, std::nullopt, std::nullopt);

    t.chip.shape = kDefaultCut;
    t.chip.label = AppTextStyles::chipAt(f);
    t.chip.checkmarkColor = inkOnAccent;
    t.chip.iconSize = 16;
    t.chip.iconColor = textBody;
    t.chip.elevation = 0;
    t.chip.pressElevation = 0;
    t.chip.shadowColor = clear;
    t.chip.selectedShadowColor = clear;
    t.chip.surfaceTint = clear;

    t.input = inputTheme(f);
    t.switchStyle = {.trackOutlineWidth = 1, .overlayColor = clear, .splashRadius = 0};

    t.glow = GlowTheme{1.0};
    t.customContainerExtension = CustomContainerTheme{};
    t.badgeExtension = AppBadgeTheme{};
    t.customDialogExtension = CustomDialogTheme{};
    return theme;
}

} // namespace kestrevan
