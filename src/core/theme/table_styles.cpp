#include "core/theme/table_styles.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

TextStyle TableStyles::header()
{
    // Fixed pixels: the table follows the UI zoom alone.
    const double zoom = UiScale::instance().zoom();
    TextStyle s;
    s.family = fonts::kRajdhani;
    s.size = 10 * zoom;
    s.weight = 600;
    s.letterSpacing = 0.8 * zoom;
    s.height = 1.3;
    s.color = tokens::textBody;
    return s;
}

const CommonTableStyle &commonTableStyle()
{
    static const CommonTableStyle style;
    return style;
}

const MostPlayedHeroesStyle &mostPlayedHeroesStyle()
{
    static const MostPlayedHeroesStyle style;
    return style;
}

const TableScrollBarStyle &tableScrollBarStyle()
{
    static const TableScrollBarStyle style;
    return style;
}

} // namespace kestrevan
