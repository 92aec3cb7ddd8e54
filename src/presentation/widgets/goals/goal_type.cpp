/*
 * Hands out ready-made text styles: two are built here from a bundled font, a weight and pixel
 * sizes, the rest are forwarded from PerfType and DsType.
 */
#include "presentation/widgets/goals/goal_type.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/ds_type.h"
#include "core/theme/goal_styles.h"
#include "core/theme/perf_type.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

TextStyle makeGoalStyle(const QString &family, int weight, double size, double lineHeight, QRgb color)
{
    TextStyle s;
    s.family = family;
    s.weight = weight;
    s.size = zoomed(size);
    // The line height is a ratio of the unzoomed numbers, such as 17 / 12 ≈ 1.42, so the zoom
    // enters once, through the size.
    s.height = lineHeight / size;
    s.color = color;
    return s;
}

} // namespace

TextStyle GoalType::number()
{
    // Tabular figures give the digits one width.
    return makeGoalStyle(fonts::kGeistMono, 500, 12, 17, goalTypeStyle().text).withTabularFigures();
}

// Tags and eyebrows are the profile skin's.
TextStyle GoalType::tag()
{
    return PerfType::tag();
}

TextStyle GoalType::tagNumber()
{
    return PerfType::tagNumber();
}

TextStyle GoalType::eyebrow()
{
    return PerfType::eyebrow();
}

TextStyle GoalType::control()
{
    return makeGoalStyle(fonts::kRajdhani, 600, 16, 19, goalTypeStyle().control);
}

TextStyle GoalType::bodyStrong()
{
    return PerfType::bodyStrong();
}

TextStyle GoalType::title()
{
    return DsType::title();
}

TextStyle GoalType::body()
{
    return DsType::body();
}

} // namespace kestrevan
