#pragma once

#include "core/theme/app_text_styles.h"
#include "core/theme/component_styles.h"
#include "core/theme/kit_styles.h"
#include "core/theme/settings_styles.h"
#include "core/theme/theme_extensions.h"

#include <memory>
#include <optional>

namespace kestrevan {

// The application's theme: colour scheme, text theme, the styles of the stock components, of the
// kit's widgets and of the settings kit, and the kit's extensions. Every widget takes its look from
// here. The text styles follow the text unit; every other length (sides, radii, paddings, cuts,
// shadows) is a design length at zoom 1 that widgets draw at the UI zoom (`zoomed`) when they lay
// out or paint, like the lengths in their options and their own constants.
struct ThemeData {
    bool dark = true;
    QRgb scaffoldBackground = 0;
    QRgb canvasColor = 0;
    ColorSchemeTokens colorScheme;
    TextTheme textTheme;
    AppBarStyle appBar;
    PanelStyle card;
    PanelStyle dialog;
    PanelStyle popupMenu;
    PanelStyle snackBar;
    PanelStyle bottomSheet;
    TooltipStyle tooltip;
    DividerStyle divider;
    IconStyle icon;
    QRgb legacyButtonColor = 0;
    ButtonStyle elevatedButton;
    ButtonStyle filledButton;
    ButtonStyle outlinedButton;
    ButtonStyle textButton;
    ButtonStyle underlinedButton;
    ButtonStyle iconButton;
    ChipStyle chip;
    InputStyle input;
    SwitchStyle switchStyle;
    KitStyles kit;
    SettingsStyles settings;

    std::optional<GlowTheme> glow;
    std::optional<CustomContainerTheme> customContainerExtension;
    std::optional<AppBadgeTheme> badgeExtension;
    std::optional<CustomDialogTheme> customDialogExtension;

    // The registered extensions. A theme without one is a programming error: these throw
    // std::logic_error rather than draw with made-up values.
    const CustomContainerTheme &customContainer() const;
    const CustomDialogTheme &customDialog() const;
    const AppBadgeTheme &badgeWidget() const;
};

class AppTheme {
public:
    AppTheme() = delete;

    // The dark theme for the current text unit. Rebuilt only when the text unit differs from the
    // one the cached theme was built for; otherwise the same object is returned.
    static std::shared_ptr<const ThemeData> darkTheme();

    // The theme for text factor `textFactor`, uncached.
    static std::shared_ptr<ThemeData> buildDarkTheme(double textFactor);

    // Drops the cached theme.
    static void resetCacheForTesting();
};

} // namespace kestrevan
