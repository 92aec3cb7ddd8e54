#include "core/utils/window_foreground_channel.h"

namespace kestrevan {

WindowForegroundChannel &WindowForegroundChannel::instance()
{
    static WindowForegroundChannel channel;
    return channel;
}

} // namespace kestrevan
