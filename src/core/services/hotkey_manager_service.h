#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace kestrevan {

// The global role hotkeys. Until the system-wide key grabs exist this is the null backend: it
// reports "unavailable", registers nothing and never throws.
class HotkeyManagerService {
public:
    using Done = std::function<void(const std::exception_ptr &error)>;

    static HotkeyManagerService &instance();

    bool isAvailable() const { return false; }
    QString unavailableReason() const { return QStringLiteral("unavailable"); }
    // Releases every hotkey this or an earlier run registered; with no backend there is none.
    void unregisterAll(Done done);
};

} // namespace kestrevan
