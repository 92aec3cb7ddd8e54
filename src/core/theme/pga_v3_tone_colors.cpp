/*
 * Maps a tone to its palette colour and mixes a tenth of that colour into the card fill for
 * badges.
 */
#include "core/theme/pga_v3_tone_colors.h"

#include "core/theme/argb.h"
#include "core/theme/palette.h"

namespace kestrevan {

QRgb toneColor(PgaV3Tone tone)
{
    switch (tone) {
    case PgaV3Tone::up:
        return palette::positive;
    case PgaV3Tone::down:
        return palette::danger;
    case PgaV3Tone::flat:
        break;
    }
    // Flat ends here, as would a value outside the enum.
    return palette::textTertiary;
}

QRgb deltaBgColor(PgaV3Tone tone)
{
    return argb::lerpColor(palette::raised, toneColor(tone), 0.1);
}

} // namespace kestrevan
