#include "core/theme/argb.h"

#include <algorithm>
#include <cmath>

namespace kestrevan::argb {

QRgb lerpColor(QRgb a, QRgb b, double t)
{
    const auto channel = [t](int x, int y) {
        return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255);
    };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)),
                 channel(qAlpha(a), qAlpha(b)));
}

} // namespace kestrevan::argb
