#include "core/theme/border_side.h"

#include "core/theme/decoration.h"
#include "core/theme/palette.h"

#include <QHashFunctions>

#include <algorithm>

namespace kestrevan {

BorderSide BorderSide::withColor(QRgb newColor) const
{
    BorderSide copy = *this;
    copy.color = newColor;
    return copy;
}

BorderSide BorderSide::scaled(double t) const
{
    return {color, std::max(0.0, width * t), t <= 0.0 ? BorderStyle::None : style, strokeAlign};
}

BorderSide BorderSide::lerp(const BorderSide &a, const BorderSide &b, double t)
{
    if (t == 0.0)
        return a;
    if (t == 1.0)
        return b;
    const double width = lerpDouble(a.width, b.width, t);
    if (width < 0.0)
        return none();
    if (a.style == b.style && a.strokeAlign == b.strokeAlign)
        return {palette::lerpColor(a.color, b.color, t), width, a.style, a.strokeAlign};
    const QRgb from = a.style == BorderStyle::Solid ? a.color : palette::withOpacity(a.color, 0);
    const QRgb to = b.style == BorderStyle::Solid ? b.color : palette::withOpacity(b.color, 0);
    return {palette::lerpColor(from, to, t), width, BorderStyle::Solid,
            lerpDouble(a.strokeAlign, b.strokeAlign, t)};
}

QString BorderSide::toString() const
{
    if (*this == none())
        return QStringLiteral("BorderSide.none");
    return QStringLiteral("BorderSide(color: 0x%1, width: %2, style: %3, strokeAlign: %4)")
        .arg(color, 8, 16, QLatin1Char('0'))
        .arg(width)
        .arg(style == BorderStyle::Solid ? QStringLiteral("solid") : QStringLiteral("none"))
        .arg(strokeAlign);
}

size_t qHash(const BorderSide &side, size_t seed)
{
    return qHashMulti(seed, side.color, side.width, static_cast<int>(side.style), side.strokeAlign);
}

} // namespace kestrevan
