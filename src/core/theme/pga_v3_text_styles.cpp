/*
 * Builds the analysis views' text styles by value. The palette methods pass font units through
 * pgaV3Style, which multiplies them by the current text unit, then set line height, tracking and
 * digit style as needed. Nothing is cached, so a style built before a scale change keeps its old
 * size.
 */
#include "core/theme/pga_v3_text_styles.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

TextStyle pgaV3Style(const QString &family, double size, int weight, QRgb color)
{
    // The only scaling step: at a text unit of 1.25, size 12 becomes 15.
    return pgaV3Face(family, size * UiScale::instance().textUnit(), weight, color);
}

TextStyle pgaV3Tabular(TextStyle s, double lineFactor)
{
    s.height = lineFactor;
    s.tabularFigures = true;
    return s;
}

} // namespace

// Takes the size as final, so callers scale it first or not at all. Fields not set here keep
// TextStyle's defaults.
TextStyle pgaV3Face(const QString &family, double size, int weight, QRgb color)
{
    TextStyle s;
    s.family = family;
    s.size = size;
    s.weight = weight;
    s.color = color;
    return s;
}

TextStyle PgaV3TextStyles::number(PgaV3NumberOptions options)
{
    // The factor is fixed: a caller's smaller size keeps the column's rhythm.
    return pgaV3Tabular(pgaV3Style(fonts::kGeistMono, options.size, 500, options.color), 17.0 / 12.0);
}

TextStyle PgaV3TextStyles::numberMd(QRgb color)
{
    // The ratio gives a line of 21 units at size 17; as a factor it grows with the text unit.
    TextStyle s = pgaV3Tabular(pgaV3Style(fonts::kRajdhani, 17, 600, color), 21.0 / 17.0);
    s.letterSpacing = 0;
    return s;
}

TextStyle PgaV3TextStyles::numberLg(PgaV3NumberLgOptions options)
{
    TextStyle s = pgaV3Tabular(pgaV3Style(fonts::kRajdhani, options.size, 600, options.color), 27.0 / 23.0);
    s.letterSpacing = 0;
    return s;
}

TextStyle PgaV3TextStyles::numberXl(QRgb color)
{
    TextStyle s = pgaV3Tabular(pgaV3Style(fonts::kRajdhani, 31, 600, color), 35.0 / 31.0);
    s.letterSpacing = 0;
    return s;
}

TextStyle PgaV3TextStyles::label()
{
    TextStyle s = pgaV3Style(fonts::kRajdhani, 11, 600, tokens::textMuted);
    s.height = 15.0 / 11.0;
    // Fixed pixels: the tracking does not grow with the text unit.
    s.letterSpacing = 1.54;
    s.tabularFigures = false;
    return s;
}

// Leaves the height at TextStyle's default, unlike the other palette styles.
TextStyle PgaV3TextStyles::pill(QRgb color)
{
    TextStyle s = pgaV3Style(fonts::kRajdhani, 10, 600, color);
    s.letterSpacing = 0.8;
    s.tabularFigures = false;
    return s;
}

TextStyle PgaV3TextStyles::body()
{
    TextStyle s = pgaV3Style(fonts::kGeist, 12, 400, tokens::textBody);
    s.height = 1.55;
    s.tabularFigures = false;
    return s;
}

} // namespace kestrevan
