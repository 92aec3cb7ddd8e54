/*
 * Assembles the fixed type scale from font family, weight, size, line height and colour. Every
 * style starts in make(), which applies the zoom to the size, and some then add spacing, tabular
 * figures or a glow. Styles are built anew on each call, so one that is kept holds the sizes it
 * was made with.
 */
#include "core/theme/ds_type.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/palette.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

TextStyle make(const QString &family, int weight, double size, double height, QRgb color)
{
    TextStyle s;
    s.family = family;
    s.weight = weight;
    s.size = zoomed(size);
    // The height is a multiple of the font size and so is not zoomed itself: 16 / 11 on an 11 px
    // font makes a 16 px line at any zoom.
    s.height = height;
    s.color = color;
    return s;
}

} // namespace

TextShadow DsType::scoreGlow()
{
    return {palette::accentGlow, {0, 0}, zoomed(12)};
}

TextStyle DsType::small()
{
    return make(fonts::kGeist, 400, 11, 16.0 / 11.0, palette::textSecondary);
}

TextStyle DsType::smallTabular()
{
    return small().withTabularFigures();
}

TextStyle DsType::eyebrow(QRgb color)
{
    TextStyle s = make(fonts::kRajdhani, 600, 11, 15.0 / 11.0, color);
    // make() zooms only the size, so the spacing needs its own call to stay in proportion: 0.14 ×
    // 11 = 1.54.
    s.letterSpacing = zoomed(1.54); // 0.14 em
    return s;
}

TextStyle DsType::title()
{
    return make(fonts::kRajdhani, 600, 19, 23.0 / 19.0, palette::textPrimary);
}

TextStyle DsType::body()
{
    return make(fonts::kGeist, 400, 13, 20.0 / 13.0, palette::textSecondary);
}

TextStyle DsType::headline()
{
    return make(fonts::kRajdhani, 700, 27, 29.0 / 27.0, palette::textPrimary);
}

TextStyle DsType::numberLg()
{
    TextStyle s = make(fonts::kRajdhani, 600, 23, 27.0 / 23.0, palette::textPrimary);
    s.letterSpacing = 0;
    s.tabularFigures = true;
    return s;
}

TextStyle DsType::score()
{
    TextStyle s = make(fonts::kRajdhani, 700, 43, 1.0, palette::textPrimary);
    s.tabularFigures = true;
    // The blur is zoomed inside scoreGlow(), so the glow keeps pace with the figures.
    s.shadows = QList<TextShadow>{scoreGlow()};
    return s;
}

TextStyle DsType::scoreDisplay()
{
    // A line box 4 px shorter than the size: 59 / 63.
    TextStyle s = make(fonts::kRajdhani, 700, 63, 59.0 / 63.0, palette::textPrimary);
    s.tabularFigures = true;
    s.shadows = QList<TextShadow>{scoreGlow()};
    return s;
}

} // namespace kestrevan
