#pragma once

#include <QRgb>

// The looks of the goal-setting widgets (src/presentation/widgets/goals). Each struct has its
// default instance; the values live in goal_styles.cpp, taken from the semantic tokens, so this
// header stays free of the palette.
namespace kestrevan {

// The colours of the goal screen's text styles (`GoalType`).
struct GoalTypeStyle {
    // Figures and tags.
    QRgb text = 0;
    QRgb eyebrow = 0;
    // The label on the light call to action.
    QRgb control = 0;
    QRgb strong = 0;
};

// A small label: its hairline border, and its fill when the caller gives none.
struct GoalTagStyle {
    QRgb border = 0;
    QRgb fill = 0;
};

// A goal card's background and the icon beside its title.
struct GoalCardStyle {
    QRgb background = 0;
    QRgb titleIcon = 0;
};

// The goals screen's light call to action.
struct GoalPrimaryButtonStyle {
    QRgb fill = 0;
    QRgb label = 0;
};

// The bar along a focus-area verdict.
struct GoalFocusVerdictStyle {
    QRgb bar = 0;
};

// A hero's hover card (the "/" between games and win rate) and the dialog with its picture.
struct GoalHeroStyle {
    QRgb tooltipSeparator = 0;
    QRgb dialogBackground = 0;
    QRgb dialogClose = 0;
};


// A hero tile: the frame behind the portrait, its hairline and the fill of its numeric tag.
struct GoalHeroTileStyle {
    QRgb fill = 0;
    QRgb border = 0;
    // The hairline under the pointer, on a tile with an action.
    QRgb borderHovered = 0;
    QRgb tagFill = 0;
};

// The panel of heroes to try next.
struct TryNextStyle {
    QRgb panel = 0;
    QRgb heroName = 0;
    QRgb heroNameHovered = 0;
    // The heading, each suggestion's reason and the footnote.
    QRgb quiet = 0;
};

// A box of the custom role grid.
struct CustomRoleBoxStyle {
    QRgb fill = 0;
    QRgb selectedFill = 0;
    QRgb border = 0;
    // Selected, or under the keyboard cursor.
    QRgb activeBorder = 0;
    QRgb icon = 0;
};

const GoalTypeStyle &goalTypeStyle();
const GoalTagStyle &goalTagStyle();
const GoalCardStyle &goalCardStyle();
const GoalPrimaryButtonStyle &goalPrimaryButtonStyle();
const GoalFocusVerdictStyle &goalFocusVerdictStyle();
const GoalHeroStyle &goalHeroStyle();
const GoalHeroTileStyle &goalHeroTileStyle();
const TryNextStyle &tryNextStyle();
const CustomRoleBoxStyle &customRoleBoxStyle();
} // namespace kestrevan
