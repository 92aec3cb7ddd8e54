#include "core/services/hotkey_manager_service.h"

#include "core/di/process_instance.h"

namespace kestrevan {

HotkeyManagerService &HotkeyManagerService::instance()
{
    return ProcessInstance<HotkeyManagerService>::get();
}

void HotkeyManagerService::unregisterAll(Done done)
{
    if (done)
        done(nullptr);
}

} // namespace kestrevan
