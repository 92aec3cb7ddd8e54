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

const PgaV3KitStyle &pgaV3KitStyle()
{
    static const PgaV3KitStyle style;
    return style;
}

} // namespace kestrevan
