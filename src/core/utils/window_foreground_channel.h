#pragma once

namespace kestrevan {

// Native requests to bring the main window in front of other applications and to flash it for
// attention. Linux desktops leave both to the window manager's focus-stealing rules and offer an
// ordinary window no way to insist, so here both requests do nothing and answer false; callers
// fall back on what the window manager facade can do (always-on-top).
class WindowForegroundChannel {
public:
    // The one start-up created.
    static WindowForegroundChannel &instance();

    // Whether the window was brought to the front: never, here.
    bool requestBringToFront() { return false; }
    // Stops an attention flash; none is ever started here, so there is nothing to stop.
    bool requestStopFlashing() { return false; }
};

} // namespace kestrevan
