#include "presentation/widgets/motion/initial_focus_seed.h"

#include "core/utils/app_lifecycle.h"
#include "core/utils/window_focus_notifier.h"

namespace kestrevan {

void InitialFocusSeed::apply(AppLifecycle &lifecycle, const WindowFocusNotifier &focus, QObject *context,
                             std::function<void()> done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    if (!lifecycle.isForeground()) {
        finish();
        return;
    }
    const std::optional<LifecycleState> seen = lifecycle.state();
    AppLifecycle *seed = &lifecycle;
    focus.queryFocused(context, [seed, focus, context, seen, finish](std::optional<bool> focused) {
        // A failed query, a focused window or any change meanwhile: leave the lifecycle alone.
        if (focused != false || !seed->isForeground() || seed->state() != seen) {
            finish();
            return;
        }
        // Asked again at once: the user may have clicked into the window in between.
        focus.queryFocused(context, [seed, seen, finish](std::optional<bool> again) {
            if (again == false && seed->state() == seen)
                postLifecycleIfChanged(*seed, LifecycleState::Inactive);
            finish();
        });
    });
}

} // namespace kestrevan
