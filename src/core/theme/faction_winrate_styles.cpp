/*
 * Turns the win-rate card's colours into complete text styles. The shared instance holds only
 * colours; each text method calls face(), which asks the scaler for the size at that moment, so a
 * style should be fetched again after the scale changes.
 */
#include "core/theme/faction_winrate_styles.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

TextStyle face(const QString &family, int weight, double size, QRgb color)
{
    TextStyle s;
    s.family = family;
    s.weight = weight;
    // Only the size passes through the scaler; the letter spacings set by the callers are used as
    // given.
    s.size = UiScale::instance().scaleText(size);
    s.color = color;
    return s;
}

} // namespace

TextStyle FactionWinrateStyle::chipLabel() const
{
    TextStyle s = face(fonts::kRobotoMono, 600, 9, label);
    s.letterSpacing = 1.2;
    return s;
}

TextStyle FactionWinrateStyle::matchesLabel(double letterSpacing) const
{
    TextStyle s = face(fonts::kRobotoMono, 500, 9, label);
    s.letterSpacing = letterSpacing;
    return s;
}

TextStyle FactionWinrateStyle::count(double size) const
{
    TextStyle s = face(fonts::kRajdhani, 700, size, figure);
    // One font size per line, with no extra leading around the figure.
    s.height = 1.0;
    return s;
}

TextStyle FactionWinrateStyle::sideName(QRgb color) const
{
    TextStyle s = face(fonts::kRajdhani, 700, 13, color);
    s.height = 1.0;
    s.letterSpacing = 1.6;
    return s;
}

TextStyle FactionWinrateStyle::sphereFigure() const
{
    TextStyle s = face(fonts::kRajdhani, 700, 27, neutral);
    s.letterSpacing = -0.2;
    s.tabularFigures = true;
    // A blur of 0 keeps the shadow's edge sharp, and its offset does not follow the text scale.
    s.shadows = QList<TextShadow>{{figureShadow, QPointF(0, 1), 0}};
    return s;
}

const FactionWinrateStyle &factionWinrateStyle()
{
    // Created on first use from the defaults in the struct.
    static const FactionWinrateStyle style;
    return style;
}

} // namespace kestrevan
