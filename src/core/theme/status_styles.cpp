#include "core/theme/status_styles.h"

#include "core/theme/argb.h"
#include "core/theme/color_tokens.h"

namespace kestrevan {

const AppErrorStyle &appErrorStyle()
{
    static const AppErrorStyle style{
        .icon = tokens::danger,
        .message = tokens::textMuted,
    };
    return style;
}

const EmptyStateStyle &emptyStateStyle()
{
    static const EmptyStateStyle style{.mark = tokens::textMuted};
    return style;
}

const StartupStatusLineStyle &startupStatusLineStyle()
{
    static const StartupStatusLineStyle style{.text = tokens::textBody};
    return style;
}

const DownloadProgressStyle &downloadProgressStyle()
{
    // White rather than the house text colours, the label at 54 %.
    static const DownloadProgressStyle style{
        .title = palette::white,
        .label = argb::withOpacity(palette::white, 0.54),
    };
    return style;
}

} // namespace kestrevan
