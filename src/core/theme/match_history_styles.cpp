#include "core/theme/match_history_styles.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

TextStyle matchHistoryDisplay(double units, double lineHeight, QRgb color)
{
    TextStyle s;
    s.family = fonts::kRajdhani;
    s.size = UiScale::instance().scaleText(units);
    s.weight = 700;
    s.height = lineHeight;
    s.color = color;
    return s;
}

} // namespace

TextStyle GameHistoryRowStyle::heroName() const
{
    return matchHistoryDisplay(14, 17.0 / 14.0, text);
}

TextStyle GameHistoryRowStyle::strongNumber() const
{
    TextStyle s = AppTextStyles::number();
    s.weight = 600;
    return s;
}

TextStyle GameHistoryRowStyle::smallNumber(QRgb color) const
{
    return AppTextStyles::number().withSize(UiScale::instance().scaleText(11)).withColor(color);
}

TextStyle GameHistoryRowStyle::leafLetter() const
{
    return matchHistoryDisplay(9, 1.0, leafInk);
}

const GameHistoryRowStyle &gameHistoryRowStyle()
{
    static const GameHistoryRowStyle style;
    return style;
}

const GameReviewHeaderStyle &gameReviewHeaderStyle()
{
    static const GameReviewHeaderStyle style;
    return style;
}

} // namespace kestrevan
