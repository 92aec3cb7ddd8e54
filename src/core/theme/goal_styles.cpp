#include "core/theme/goal_styles.h"

#include "core/theme/argb.h"
#include "core/theme/color_tokens.h"

namespace kestrevan {

const GoalTypeStyle &goalTypeStyle()
{
    static const GoalTypeStyle style{
        .text = tokens::textBody,
        .eyebrow = tokens::textMuted,
        .control = tokens::inkOnLight,
        .strong = tokens::textStrong,
    };
    return style;
}

const GoalTagStyle &goalTagStyle()
{
    static const GoalTagStyle style{
        .border = tokens::border,
        .fill = tokens::clear,
    };
    return style;
}

const GoalCardStyle &goalCardStyle()
{
    static const GoalCardStyle style{
        .background = tokens::surfaceRaised,
        .titleIcon = tokens::textStrong,
    };
    return style;
}

const GoalPrimaryButtonStyle &goalPrimaryButtonStyle()
{
    static const GoalPrimaryButtonStyle style{
        .fill = tokens::fillLight,
        .label = tokens::inkOnLight,
    };
    return style;
}

const GoalFocusVerdictStyle &goalFocusVerdictStyle()
{
    static const GoalFocusVerdictStyle style{.bar = tokens::caution};
    return style;
}

const GoalHeroStyle &goalHeroStyle()
{
    static const GoalHeroStyle style{
        .tooltipSeparator = palette::white,
        .dialogBackground = tokens::surfacePage,
        .dialogClose = argb::withOpacity(palette::white, 0.7),
    };
    return style;
}

const GoalHeroTileStyle &goalHeroTileStyle()
{
    static const GoalHeroTileStyle style{
        .fill = tokens::surfaceOverlay,
        .border = tokens::border,
        .borderHovered = tokens::accent,
        .tagFill = tokens::surfacePanel,
    };
    return style;
}

const TryNextStyle &tryNextStyle()
{
    static const TryNextStyle style{
        .panel = tokens::surfacePanel,
        .heroName = tokens::textStrong,
        .heroNameHovered = tokens::accent,
        .quiet = tokens::textMuted,
    };
    return style;
}

const CustomRoleBoxStyle &customRoleBoxStyle()
{
    static const CustomRoleBoxStyle style{
        .fill = tokens::surfaceRaised,
        .selectedFill = tokens::surfaceAccentTint,
        .border = tokens::border,
        .activeBorder = tokens::accent,
        .icon = tokens::textStrong,
    };
    return style;
}

} // namespace kestrevan
