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

const GoalTypeStyle &goalTypeStyle();
const GoalTagStyle &goalTagStyle();
const GoalCardStyle &goalCardStyle();
const GoalPrimaryButtonStyle &goalPrimaryButtonStyle();
const GoalFocusVerdictStyle &goalFocusVerdictStyle();
const GoalHeroStyle &goalHeroStyle();

} // namespace kestrevan
