#include "core/theme/pga_debrief_styles.h"

namespace kestrevan {

QRgb PgaDebriefStyle::toneColor(PgaDebriefTone tone) const
{
    switch (tone) {
    case PgaDebriefTone::good:
        return good;
    case PgaDebriefTone::caution:
        return caution;
    case PgaDebriefTone::bad:
        break;
    }
    return bad;
}

const PgaDebriefStyle &pgaDebriefStyle()
{
    static const PgaDebriefStyle style;
    return style;
}

} // namespace kestrevan
