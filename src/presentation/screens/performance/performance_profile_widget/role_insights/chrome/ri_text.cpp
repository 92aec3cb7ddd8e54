/*
 * Builds the text styles for the role insights from a colour and a size; label() is the base that
 * the title and wheel styles then adjust.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/role_insights_styles.h"

namespace kestrevan {

// The spacing grows with the size: size 10 with tracking 0.3 gives 3 px.
TextStyle RiText::label(QRgb color, double size, double tracking)
{
    TextStyle style;
    style.family = fonts::kRajdhani;
    style.weight = 700;
    style.size = size;
    style.letterSpacing = tracking * size;
    style.height = 1.0;
    style.color = color;
    return style;
}

TextStyle RiText::body(QRgb color, double size, double height)
{
    TextStyle style;
    style.family = fonts::kGeist;
    style.weight = 400;
    style.fontStyle = QFont::StyleNormal;
    style.size = size;
    style.height = height;
    style.color = color;
    return style;
}

TextStyle RiText::display(double factor)
{
    TextStyle style = label(riChromeStyle().display, 33 * factor, 0);
    // Replaces the zero spacing from label(). A factor of 1.5 gives size 49.5 and spacing 1.485.
    style.letterSpacing = 0.99 * factor;
    return style;
}

TextStyle RiWebWheelMetrics::labelStyle(double scale, QRgb color)
{
    TextStyle style = RiText::label(color, 12 * scale, 0);
    // Set after label(), which would otherwise leave no spacing and a line height of 1.
    style.letterSpacing = 1 * scale;
    style.height = 1.1;
    return style;
}

} // namespace kestrevan
