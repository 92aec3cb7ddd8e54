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
    static const TextStyle style = [] {
        TextStyle s;
        s.family = QStringLiteral("Geist Mono");
        s.size = 12;
        s.height = 17.0 / 12.0;
        s.weight = 500;
        s.color = tokens::textStrong;
        s.tabularFigures = true;
        return s;
    }();
    return style;
}

const TextStyle &perfHeaderStyle()
{
    static const TextStyle style = [] {
        TextStyle s;
        s.family = QStringLiteral("Rajdhani");
        s.size = 10;
        s.height = 1.3;
        s.letterSpacing = 0.8;
        s.weight = 600;
        s.color = tokens::textBody;
        return s;
    }();
    return style;
}

} // namespace kestrevan
