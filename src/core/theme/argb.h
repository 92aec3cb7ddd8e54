#pragma once

#include <QRgb>

// Arithmetic on 32-bit ARGB colours (0xAARRGGBB): what the palette, the tokens and the styles
// derive their shades with, and what a widget uses for a shade that changes while it paints (a
// wash fading in, a caller's colour dimmed when disabled).
namespace kestrevan::argb {

// `color` with its opacity set to `opacity` (0..1): "accent at 0.1".
constexpr QRgb withOpacity(QRgb color, double opacity)
{
    const double clamped = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
    const auto alpha = static_cast<unsigned>(clamped * 255.0 + 0.5);
    return (alpha << 24) | (color & 0x00FFFFFFu);
}

// `color` with its opacity multiplied by `factor`: a disabled control at 45 %.
constexpr QRgb scaleOpacity(QRgb color, double factor)
{
    return withOpacity(color, ((color >> 24) / 255.0) * factor);
}

// Channel-wise interpolation of two ARGB colours; t is not clamped (the channels are).
QRgb lerpColor(QRgb a, QRgb b, double t);

} // namespace kestrevan::argb
