#pragma once

#include <QString>

namespace kestrevan::host {

// The desktop entry that makes the system hand "kestrevan:" links to this program.
inline constexpr char kDesktopEntryFileName[] = "kestrevan.desktop";

enum class DesktopEntryResult {
    Written,
    AlreadyPresent, // left alone: the user or a package may have written it
    Failed,         // logged; the application runs on without link hand-over from the browser
};

// $XDG_DATA_HOME/applications, or ~/.local/share/applications when that is unset or not absolute.
QString userApplicationsFolder();

// The Exec value: `executable` quoted by the Desktop Entry rules, then " %u".
QString desktopEntryExecValue(const QString &executable);

// Writes the entry into `folder` when it has none, through a temporary sibling renamed over the
// target. Never throws and runs no external command.
DesktopEntryResult ensureDesktopEntry(const QString &executable, const QString &folder = userApplicationsFolder());

} // namespace kestrevan::host
