#include "core/utils/window_foreground_channel.h"

#include "core/di/process_instance.h"

namespace kestrevan {

WindowForegroundChannel &WindowForegroundChannel::instance()
{
    return ProcessInstance<WindowForegroundChannel>::get();
}

} // namespace kestrevan
