#include "core/theme/text_style.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

namespace kestrevan {

namespace {

template <typename T> void inherit(std::optional<T> &mine, const std::optional<T> &ambient)
{
    if (!mine)
        mine = ambient;
}

// QFont takes fractional sizes only in points; convert at the DPI that text is laid out with.
// The font engine still draws whole device pixels, so on a 1× screen the glyphs round to the
// nearest pixel size while line boxes and spacing keep the exact value.
double logicalDpi()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

} // namespace

TextStyle TextStyle::withColor(QRgb newColor) const
{
    TextStyle copy = *this;
    copy.color = newColor;
    return copy;
}

TextStyle TextStyle::withSize(double newSize) const
{
    TextStyle copy = *this;
    copy.size = newSize;
    return copy;
}

TextStyle TextStyle::withTabularFigures(bool on) const
{
    TextStyle copy = *this;
    copy.tabularFigures = on;
    return copy;
}

TextStyle TextStyle::mergedOnto(const TextStyle &ambient) const
{
    TextStyle out = *this;
    inherit(out.family, ambient.family);
    inherit(out.size, ambient.size);
    inherit(out.height, ambient.height);
    inherit(out.letterSpacing, ambient.letterSpacing);
    inherit(out.weight, ambient.weight);
    inherit(out.color, ambient.color);
    inherit(out.tabularFigures, ambient.tabularFigures);
    inherit(out.shadows, ambient.shadows);
    inherit(out.fontStyle, ambient.fontStyle);
    return out;
}

QFont TextStyle::font() const
{
    QFont f = QGuiApplication::font();
    if (family)
        f.setFamily(*family);
    if (size && *size > 0)
        f.setPointSizeF(*size * 72.0 / logicalDpi());
    if (weight)
        f.setWeight(static_cast<QFont::Weight>(*weight));
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    if (fontStyle)
        f.setStyle(*fontStyle);
    // Hinting would snap the fractional sizes of the scale to whole pixels.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double TextStyle::lineHeight() const
{
    if (size && height)
        return *size * *height;
    return QFontMetricsF(font()).lineSpacing();
}

} // namespace kestrevan
