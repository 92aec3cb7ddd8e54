#include "core/theme/shell_styles.h"

#include "core/theme/argb.h"
#include "core/theme/color_tokens.h"

namespace kestrevan {

const MainTabStyle &mainTabStyle()
{
    static const MainTabStyle style{
        .accent = tokens::accent,
        .ink = tokens::inkOnAccent,
        .muted = tokens::textBody,
        .idleOutline = tokens::border,
        .glow = tokens::accentGlow,
    };
    return style;
}

const TitleBarStyle &titleBarStyle()
{
    static const TitleBarStyle style{
        .icon = tokens::textMuted,
        .iconHover = tokens::textStrong,
        .disabledIcon = argb::withOpacity(tokens::textMuted, 0.40),
        .closeHover = tokens::danger,
        .focusBorder = tokens::accent,
        .wordmark = tokens::textBody,
    };
    return style;
}

const TitleBarStatusStyle &titleBarStatusStyle()
{
    static const TitleBarStatusStyle style{
        .quiet = tokens::textMuted,
        .quietHover = tokens::textStrong,
        .attention = tokens::caution,
        .update = tokens::accent,
        .menuFill = tokens::surfaceOverlay,
        .menuText = tokens::textStrong,
        .menuHighlight = tokens::surfaceAccentTint,
        .deferIcon = tokens::textBody,
    };
    return style;
}

const CoachHealthStyle &coachHealthStyle()
{
    // The indicator's own amber and red rather than the house caution and danger.
    static const CoachHealthStyle style{
        .reconnecting = 0xFFFFC107,
        .unavailable = 0xFFFF5252,
    };
    return style;
}

const AppBarItemsStyle &appBarItemsStyle()
{
    static const AppBarItemsStyle style{
        .icon = tokens::textStrong,
        .name = tokens::textStrong,
        .startSessionLabel = palette::inkSlate,
    };
    return style;
}

const ProfileMenuStyle &profileMenuStyle()
{
    static const ProfileMenuStyle style{
        .fill = tokens::surfacePanel,
        .frame = tokens::border,
        .divider = tokens::divider,
        .name = tokens::textStrong,
        .rank = tokens::textMuted,
        .row = tokens::textStrong,
        .rowDestructive = tokens::danger,
        .rowHover = tokens::surfaceOverlay,
        .rowFocus = tokens::accent,
        .logOutFill = tokens::dangerFill,
        .logOutLabel = tokens::textBright,
    };
    return style;
}

const SettingsGearStyle &settingsGearStyle()
{
    static const SettingsGearStyle style{.icon = tokens::textStrong};
    return style;
}

const AppBarLogoStyle &appBarLogoStyle()
{
    static const AppBarLogoStyle style{.logo = tokens::textBright};
    return style;
}

} // namespace kestrevan
