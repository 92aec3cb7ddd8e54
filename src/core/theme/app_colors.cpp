#include "core/theme/app_colors.h"

#include "core/theme/palette.h"

#include <QString>

namespace kestrevan {

QRgb AppColors::hoverTargetTransparent()
{
    // 0.001 of 255 rounds to 0; one step of alpha keeps the fill hit-testable.
    return 0x01000000;
}

QRgb AppColors::mostRecentGraphGradientEnd()
{
    return palette::withOpacity(palette::surface, 0.0);
}

LinearGradientSpec AppColors::glassDefaultGradient()
{
    return {{-1, -1},
            {1, 1},
            {palette::withOpacity(0xFF808080, 0.15), palette::withOpacity(palette::azure, 0.05)},
            {0.0, 1.0}};
}

QRgb AppColors::profileImageWhiteShadow()
{
    return palette::withOpacity(palette::white, 0.1);
}

QRgb AppColors::profileImageBlueShadow()
{
    return palette::withOpacity(0xFF006DFC, 0.1);
}

QList<BoxShadow> AppColors::profileImageBoxShadows()
{
    return {{profileImageWhiteShadow(), {0, 1}, 5.2, 0}, {profileImageBlueShadow(), {0, 1}, 2, 4}};
}

LinearGradientSpec AppColors::sessionSingleMatchGradient(bool isLoss)
{
    const QRgb base = isLoss ? palette::dangerFill : 0xFF489766;
    const double from = isLoss ? 0.2 : 0.4;
    return {{-0.8, -0.6},
            {0.8, 0.6},
            {palette::withOpacity(base, from), palette::withOpacity(base, 0.0)},
            {0.1445, 0.7832}};
}

bool AppColors::isLossResult(const QString &resultText)
{
    return resultText.trimmed().toLower() == QLatin1String("loss");
}

} // namespace kestrevan
