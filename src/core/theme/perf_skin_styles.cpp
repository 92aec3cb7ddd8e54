#include "core/theme/perf_skin_styles.h"

#include "core/theme/color_tokens.h"

namespace kestrevan {

QRgb perfToneColor(PerfTone tone)
{
    switch (tone) {
    case PerfTone::neutral:
        return tokens::border;
    case PerfTone::radiant:
        return tokens::positive;
    case PerfTone::dire:
        return tokens::danger;
    case PerfTone::warn:
        return tokens::caution;
    case PerfTone::signal:
        return tokens::accent;
    }
    return tokens::border;
}

QRgb perfToneText(PerfTone tone)
{
    return tone == PerfTone::neutral ? tokens::textBody : perfToneColor(tone);
}

const PerfSkinStyle &perfSkinStyle()
{
    static const PerfSkinStyle style{
        .track = tokens::divider,
        .tick = tokens::textMuted,
        .hairline = tokens::divider,
    };
    return style;
}

} // namespace kestrevan
