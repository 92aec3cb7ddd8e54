#include "core/theme/perf_type.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

// Factor 1 at zoom 1: fixed-pixel type follows the UI zoom alone.
double perfTypeFactor()
{
    return UiScale::instance().zoom();
}

// A tag's 10 px text on a 1.4 line.
TextStyle perfTypeTagged(TextStyle s)
{
    const double f = perfTypeFactor();
    s.size = 10 * f;
    s.height = 1.4;
    s.color = tokens::textBody;
    return s;
}

} // namespace

TextStyle PerfType::body()
{
    return AppTextStyles::bodyAt(perfTypeFactor());
}

TextStyle PerfType::bodyStrong()
{
    return AppTextStyles::bodyStrongAt(perfTypeFactor()).withColor(tokens::textStrong);
}

TextStyle PerfType::number()
{
    return AppTextStyles::numberAt(perfTypeFactor());
}

TextStyle PerfType::headline()
{
    return AppTextStyles::headlineAt(perfTypeFactor());
}

TextStyle PerfType::title()
{
    return AppTextStyles::titleAt(perfTypeFactor());
}

TextStyle PerfType::eyebrow()
{
    return AppTextStyles::eyebrowAt(perfTypeFactor()).withColor(tokens::textMuted);
}

TextStyle PerfType::chip()
{
    return AppTextStyles::chipAt(perfTypeFactor());
}

TextStyle PerfType::tag()
{
    TextStyle s = perfTypeTagged(AppTextStyles::chipAt(perfTypeFactor()));
    s.letterSpacing = 0.6 * perfTypeFactor();
    return s;
}

TextStyle PerfType::tagNumber()
{
    return perfTypeTagged(AppTextStyles::numberAt(perfTypeFactor()));
}

TextStyle PerfType::numberLg()
{
    return AppTextStyles::numberLgAt(perfTypeFactor());
}

TextStyle PerfType::numberXl()
{
    return AppTextStyles::numberXlAt(perfTypeFactor());
}

} // namespace kestrevan
