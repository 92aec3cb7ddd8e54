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

} // namespace kestrevan
