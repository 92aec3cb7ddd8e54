#include "presentation/widgets/pga_v3/role_phases/role_phases_frame.h"

namespace kestrevan {

const std::array<RolePhaseTitle, 3> &rolePhaseTitles()
{
    static const std::array<RolePhaseTitle, 3> titles{{
        {QStringLiteral("PHASE 1 · 0–10 MIN"), QStringLiteral("Laning")},
        {QStringLiteral("PHASE 2 · 10–30 MIN"), QStringLiteral("Mid game")},
        {QStringLiteral("PHASE 3 · 30+ MIN"), QStringLiteral("Late game")},
    }};
    return titles;
}

} // namespace kestrevan
