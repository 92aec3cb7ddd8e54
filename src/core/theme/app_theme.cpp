#include "core/theme/app_theme.h"

#include "core/theme/palette.h"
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
    using namespace palette;
    InputStyle input;
    input.label = AppTextStyles::eyebrowAt(f);
    input.floatingLabelBase = AppTextStyles::eyebrowAt(f);
    input.labelAlwaysFloats = true;
    input.hint = AppTextStyles::bodyAt(f).withColor(textTertiary);
    input.helper = AppTextStyles::smallAt(f);
    input.error = AppTextStyles::smallAt(f).withColor(danger);
    input.contentPadding = {12, 12, 12, 12};
    input.filled = true;
    input.focusColor = transparent;
    input.hoverColor = transparent;
    const auto border = [](QRgb color) {
        return CutInputBorder(CutShapeBorder::kCutDefault, BorderSide::inside(color, 1));
    };
    input.border = border(hairline);
    input.enabledBorder = border(hairline);
    input.disabledBorder = border(hairlineFaint);
    input.focusedBorder = border(accent);
    input.errorBorder = border(danger);
    input.focusedErrorBorder = border(danger);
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
    using namespace palette;
    auto theme = std::make_shared<ThemeData>();
    ThemeData &t = *theme;
    t.dark = true;
    t.scaffoldBackground = page;
    t.canvasColor = page;
    t.textTheme = AppTextStyles::designTextTheme(f);
    t.colorScheme = {.primary = accent,
                     .onPrimary = inkOnAccent,
                     .secondary = secondary,
                     .onSecondary = white,
                     .error = danger,
                     .onError = page,
                     .surface = surface,
                     .onSurface = textPrimary,
                     .onSurfaceVariant = textSecondary,
                     .outline = hairline,
                     .outlineVariant = hairlineFaint};
    t.appBar = {page, textBright, 0};
    t.card = {raised, 0, 2};
    t.dialog = {surface, 0, 2};
    t.popupMenu = {std::nullopt, 0, 2};
    t.snackBar = {std::nullopt, 0, 2};
    t.bottomSheet = {std::nullopt, 0, 2};

    t.tooltip.padding = {12, 8, 12, 8};
    t.tooltip.fill = elevated;
    t.tooltip.border = BorderSide::inside(hairline, 1);
    t.tooltip.radius = 2;
    t.tooltip.text = AppTextStyles::smallAt(f).withColor(textSecondary);

    t.divider = {hairlineFaint, 1};
    t.icon = {24, textBright};
    t.legacyButtonColor = textPrimary;

    t.elevatedButton = withColors(buttonFeel(page, std::nullopt, kDefaultCut), textPrimary, page);
    t.elevatedButton.elevation = 0;
    t.filledButton = withColors(buttonFeel(page, std::nullopt, kDefaultCut), textPrimary, page);
    t.outlinedButton = withColors(buttonFeel(textPrimary, BorderSide::inside(hairline, 1), kDefaultCut),
                                  transparent, textPrimary);
    t.textButton =
        withColors(buttonFeel(textSecondary, std::nullopt, kDefaultCut), transparent, textSecondary);
    t.iconButton = buttonFeel(textBright, std::nullopt, std::nullopt);

    t.chip.shape = kDefaultCut;
    t.chip.label = AppTextStyles::chipAt(f);
    t.chip.checkmarkColor = inkOnAccent;
    t.chip.iconSize = 16;
    t.chip.iconColor = textSecondary;
    t.chip.elevation = 0;
    t.chip.pressElevation = 0;
    t.chip.shadowColor = transparent;
    t.chip.selectedShadowColor = transparent;
    t.chip.surfaceTint = transparent;

    t.input = inputTheme(f);
    t.switchStyle = {.trackOutlineWidth = 1, .overlayColor = transparent, .splashRadius = 0};

    t.glow = GlowTheme{1.0};
    t.customContainerExtension = CustomContainerTheme{};
    t.badgeExtension = AppBadgeTheme{};
    t.customDialogExtension = CustomDialogTheme{};
    return theme;
}

} // namespace kestrevan
