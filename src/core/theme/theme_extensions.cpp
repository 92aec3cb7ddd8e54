#include "core/theme/theme_extensions.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"

#include <algorithm>

namespace kestrevan {

GlowTheme GlowTheme::of(const ThemeData *theme)
{
    if (theme && theme->glow)
        return *theme->glow;
    return GlowTheme{};
}

QList<BoxShadow> GlowTheme::scale(const QList<BoxShadow> &shadows) const
{
    if (intensity <= 0)
        return {};
    if (intensity >= 1)
        return shadows;
    QList<BoxShadow> out;
    out.reserve(shadows.size());
    for (const BoxShadow &s : shadows)
        out.append({palette::scaleOpacity(s.color, intensity), s.offset, s.blurRadius, s.spreadRadius});
    return out;
}

GlowTheme GlowTheme::lerp(const GlowTheme *other, double t) const
{
    if (!other)
        return *this;
    return {std::clamp(lerpDouble(intensity, other->intensity, t), 0.0, 1.0)};
}

CustomContainerTheme CustomContainerTheme::lerp(const CustomContainerTheme *other, double t) const
{
    if (!other)
        return *this;
    CustomContainerTheme out;
    out.backgroundColor = palette::lerpColor(backgroundColor, other->backgroundColor, t);
    out.gradient = LinearGradientSpec::lerp(gradient, other->gradient, t);
    out.innerShadows = BoxShadow::lerpList(innerShadows, other->innerShadows, t);
    out.borderRadius = lerpDouble(borderRadius, other->borderRadius, t);
    out.alignment = lerpPoint(alignment, other->alignment, t);
    out.paddingHorizontal = lerpDouble(paddingHorizontal, other->paddingHorizontal, t);
    out.paddingVertical = lerpDouble(paddingVertical, other->paddingVertical, t);
    out.borderWidth = lerpDouble(borderWidth, other->borderWidth, t);
    out.glassBlurSigma = lerpDouble(glassBlurSigma, other->glassBlurSigma, t);
    return out;
}

AppBadgeTheme AppBadgeTheme::lerp(const AppBadgeTheme *other, double t) const
{
    if (!other)
        return *this;
    return {lerpDouble(borderWidth, other->borderWidth, t), lerpDouble(borderRadius, other->borderRadius, t),
            LinearGradientSpec::lerp(gradient, other->gradient, t)};
}

CustomDialogTheme CustomDialogTheme::lerp(const CustomDialogTheme *other, double t) const
{
    if (!other)
        return *this;
    return {lerpDouble(width, other->width, t),
            lerpDouble(paddingHorizontal, other->paddingHorizontal, t),
            lerpDouble(paddingVertical, other->paddingVertical, t),
            lerpDouble(closeTop, other->closeTop, t),
            lerpDouble(closeRight, other->closeRight, t),
            lerpDouble(closeButtonPadding, other->closeButtonPadding, t),
            palette::lerpColor(surfaceColor, other->surfaceColor, t),
            lerpDouble(radius, other->radius, t),
            palette::lerpColor(barrierColor, other->barrierColor, t),
            palette::lerpColor(blockingBarrierColor, other->blockingBarrierColor, t),
            palette::lerpColor(closeIconColor, other->closeIconColor, t),
            palette::lerpColor(closeHoverColor, other->closeHoverColor, t)};
}

} // namespace kestrevan
