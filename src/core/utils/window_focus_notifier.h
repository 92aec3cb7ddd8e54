#pragma once

#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace kestrevan {

namespace platform {
class WindowManager;
}

class Clock;

// Asks the window manager whether the main window has the keyboard focus. The window system may
// answer late or never: after 1 s on the project clock the question counts as failed, and callers
// treat that as "focus unknown" (or give up).
class WindowFocusNotifier {
public:
    static constexpr std::chrono::milliseconds kTimeout{1000};

    // The answer, or none when the query failed or timed out.
    using Answer = std::function<void(std::optional<bool> focused)>;

    explicit WindowFocusNotifier(platform::WindowManager *window, Clock *clock = nullptr);

    // Calls `done` exactly once on the UI loop, never synchronously, unless `context` is destroyed
    // first. A window manager that is gone, throws or answers with an error gives none.
    void queryFocused(QObject *context, Answer done) const;
    // The same query; neither caches, the name says so where a fresh answer matters.
    void queryFocusedFresh(QObject *context, Answer done) const { queryFocused(context, std::move(done)); }

private:
    QPointer<platform::WindowManager> m_window;
    Clock *m_clock;
};

} // namespace kestrevan
