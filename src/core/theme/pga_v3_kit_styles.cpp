#include "core/theme/pga_v3_kit_styles.h"

#include <QColor>

namespace kestrevan {

QRgb PgaV3BenchmarkBarStyle::fillFor(PgaV3Tone tone) const
{
    switch (tone) {
    case PgaV3Tone::up:
        return fillUp;
    case PgaV3Tone::down:
        return fillDown;
    case PgaV3Tone::flat:
        break;
    }
    return fillFlat;
}

QRgb PgaV3ItemTileStyle::drawnIconBackdrop(uint seed)
{
    // Dark and muted, so the light initials read on every hue.
    return QColor::fromHsv(static_cast<int>(seed % 360), 110, 96).rgba();
}

QRgb PgaV3PhaseStyle::toneColor(PhaseTone tone) const
{
    switch (tone) {
    case PhaseTone::up:
        return good;
    case PhaseTone::down:
        return bad;
    case PhaseTone::flat:
        break;
    }
    return toneFlat;
}

QRgb PgaV3PhaseStyle::chipBorder(PhaseChipVariant variant) const
{
    // A judged chip is outlined in its figure's colour; the others keep the hairline.
    const bool judged = variant == PhaseChipVariant::good || variant == PhaseChipVariant::bad;
    return judged ? chipFigure(variant) : border;
}

QRgb PgaV3PhaseStyle::chipFigure(PhaseChipVariant variant) const
{
    switch (variant) {
    case PhaseChipVariant::good:
        return good;
    case PhaseChipVariant::bad:
        return bad;
    case PhaseChipVariant::flat:
    case PhaseChipVariant::muted:
        break;
    }
    return textPrimary;
}

const PgaV3KitStyle &pgaV3KitStyle()
{
    static const PgaV3KitStyle style;
    return style;
}

} // namespace kestrevan
