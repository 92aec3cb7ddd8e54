#include "presentation/widgets/goals/goal_type.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/ds_type.h"
#include "core/theme/goal_styles.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

TextStyle makeGoalStyle(const QString &family, int weight, double size, double lineHeight, QRgb color)
{
    TextStyle s;
    s.family = family;
    s.weight = weight;
    s.size = zoomed(size);
    s.height = lineHeight / size;
    s.color = color;
    return s;
}

} // namespace

TextStyle GoalType::number()
{
    return makeGoalStyle(fonts::kGeistMono, 500, 12, 17, goalTypeStyle().text).withTabularFigures();
}

TextStyle GoalType::tag()
{
    TextStyle s = makeGoalStyle(fonts::kRajdhani, 600, 10, 14, goalTypeStyle().text);
    s.letterSpacing = zoomed(0.6);
    return s;
}

TextStyle GoalType::tagNumber()
{
    return makeGoalStyle(fonts::kGeistMono, 500, 10, 14, goalTypeStyle().text).withTabularFigures();
}

TextStyle GoalType::eyebrow()
{
    TextStyle s = makeGoalStyle(fonts::kRajdhani, 600, 11, 15, goalTypeStyle().eyebrow);
    s.letterSpacing = zoomed(1.54); // 0.14 em
    return s;
}

TextStyle GoalType::control()
{
    return makeGoalStyle(fonts::kRajdhani, 600, 16, 19, goalTypeStyle().control);
}

TextStyle GoalType::bodyStrong()
{
    return makeGoalStyle(fonts::kGeist, 600, 13, 20, goalTypeStyle().strong);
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
