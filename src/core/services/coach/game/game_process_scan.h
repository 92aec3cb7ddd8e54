#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

// Finding the game among this user's processes, from /proc.

// The game's executable names: "dota2" for the Linux build, "dota2.exe" when it runs through the
// compatibility layer. Exact names only: a path or an argument that merely holds "dota" is not it.
bool isGameProcessName(const QString &name);

// Whether the process in `processDir` (a /proc/<pid> folder) is the game: by the base name of the
// file it runs, or by the name the kernel keeps for it, which is the Windows program's name when
// the compatibility layer's loader is the file that runs.
bool isGameProcess(const QString &processDir);

// One look over this user's processes under `procRoot`, leaving out `ownPid`. Nothing when the
// tree cannot be listed. Blocking: for a worker thread.
std::optional<bool> scanForGameProcess(const QString &procRoot, qint64 ownPid);

// Runs the scan on a worker for this process and hands the result to `done` on `context`'s
// thread, on a later turn of its loop; never when `context` is gone first. A scan that fails
// gives nothing.
void probeGameProcess(const QString &procRoot, QObject *context, std::function<void(std::optional<bool>)> done);

} // namespace kestrevan
