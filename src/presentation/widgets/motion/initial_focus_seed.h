#pragma once

#include <functional>

class QObject;

namespace kestrevan {

class AppLifecycle;
class WindowFocusNotifier;

// A window can come up without the keyboard focus while the lifecycle still says resumed (the
// window system handed the focus elsewhere, or has not decided yet). Asked once after the first
// frame, this checks the focus twice and, when both answers say "not focused" and nothing
// changed meanwhile, posts inactive, so animations and foreground-gated timers do not run for a
// window the user is not looking at.
class InitialFocusSeed {
public:
    InitialFocusSeed() = delete;

    // Runs the check on `lifecycle`, which outlives `context`; `done`, when given, runs once it
    // has ended. Never fails: a failed or timed-out focus query, a lifecycle change or a focused
    // answer ends it without effect. Nothing runs after `context` is destroyed.
    static void apply(AppLifecycle &lifecycle, const WindowFocusNotifier &focus, QObject *context,
                      std::function<void()> done = {});
};

} // namespace kestrevan
