#include "core/theme/perf_monitor_styles.h"

#include "core/theme/color_tokens.h"

namespace kestrevan {

const PerfMonitorStyle &perfMonitorStyle()
{
    static const PerfMonitorStyle style{
        .page = tokens::surfacePage,
        .sectionFill = tokens::surfacePanel,
        .tileFill = tokens::surfaceRaised,
        .rule = tokens::divider,
        .value = tokens::textStrong,
        .text = tokens::textBody,
        .muted = tokens::textMuted,
        .amber = tokens::caution,
        .red = tokens::danger,
        .live = tokens::positive,
        .series = tokens::accent,
        .memorySeries = tokens::textBody,
    };
    return style;
}

const TextStyle &perfMonoStyle()
{
    static const TextStyle style{
        .family = QStringLiteral("Geist Mono"),
        .size = 12,
        .height = 17.0 / 12.0,
        .weight = 500,
        .color = tokens::textStrong,
        .tabularFigures = true,
    };
    return style;
}

const TextStyle &perfHeaderStyle()
{
    static const TextStyle style{
        .family = QStringLiteral("Rajdhani"),
        .size = 10,
        .height = 1.3,
        .letterSpacing = 0.8,
        .weight = 600,
        .color = tokens::textBody,
    };
    return style;
}

} // namespace kestrevan
