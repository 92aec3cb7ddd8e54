#include "presentation/providers/ui_scale_setting.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

QString UiScaleStep::percentLabel() const
{
    return QString::number(std::lround(value * 100)) + u'%';
}

const QList<UiScaleStep> &UiScaleSetting::steps()
{
    static const QList<UiScaleStep> all{
        {0.9, QStringLiteral("Small")},  {1.0, QStringLiteral("Normal")},   {1.15, QStringLiteral("Large")},
        {1.3, QStringLiteral("Larger")}, {1.5, QStringLiteral("Largest")},
    };
    return all;
}

double UiScaleSetting::snap(double x)
{
    if (!std::isfinite(x) || x <= 0)
        return 1.0;
    // Far outside the steps every distance rounds to the same double, which would make the first
    // step win; within their range the nearest is the same.
    const double within = std::clamp(x, steps().first().value, steps().last().value);
    double best = steps().first().value;
    for (const UiScaleStep &step : steps())
        if (std::abs(step.value - within) < std::abs(best - within))
            best = step.value;
    return best;
}

int UiScaleSetting::indexOf(double x)
{
    const double snapped = snap(x);
    for (int i = 0; i < steps().size(); ++i)
        if (steps()[i].value == snapped)
            return i;
    return 0; // not reached: snap gives a step value
}

const UiScaleStep &UiScaleSetting::stepFor(double x)
{
    return steps()[indexOf(x)];
}

double UiScaleSetting::smaller(double x)
{
    return steps()[std::max(0, indexOf(x) - 1)].value;
}

double UiScaleSetting::larger(double x)
{
    return steps()[std::min(int(steps().size()) - 1, indexOf(x) + 1)].value;
}

} // namespace kestrevan
