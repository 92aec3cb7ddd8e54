#include "presentation/widgets/motion/initial_focus_seed.h"

#include "core/utils/app_lifecycle.h"
#include "core/utils/window_focus_notifier.h"

namespace kestrevan {

void InitialFocusSeed::apply(const WindowFocusNotifier &focus, QObject *context, std::function<void()> done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    AppLifecycle &lifecycle = AppLifecycle::instance();
    if (!lifecycle.isForeground()) {
        finish();
        return;
    }
    const std::optional<LifecycleState> seen = lifecycle.state();
    focus.queryFocused(context, [focus, context, seen, finish](std::optional<bool> focused) {
        AppLifecycle &lifecycle = AppLifecycle::instance();
        // A failed query, a focused window or any change meanwhile: leave the lifecycle alone.
        if (focused != false || !lifecycle.isForeground() || lifecycle.state() != seen) {
            finish();
            return;
        }
        // Asked again at once: the user may have clicked into the window in between.
        focus.queryFocused(context, [seen, finish](std::optional<bool> again) {
            if (again == false && AppLifecycle::instance().state() == seen)
                postLifecycleIfChanged(LifecycleState::Inactive);
            finish();
        });
    });
}

} // namespace kestrevan
