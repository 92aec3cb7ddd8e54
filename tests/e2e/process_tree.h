#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

namespace kestrevan::test {

// The processes below `ancestor`, read from /proc: children before their own children. Zombies
// count, since one not reaped yet still holds its pid.
QList<pid_t> descendantsOf(pid_t ancestor);

// Whether a process with this pid exists (a zombie counts).
bool processExists(pid_t pid);

// "1234 (name) S" lines of `pids`, for messages.
QString describeProcesses(const QList<pid_t> &pids);

// Makes this process the one that orphans below it are handed to, rather than init, so that
// nothing started under it can slip away from its clean-up.
bool becomeSubreaper();

// Reaps the zombies among this process's children that no QProcess waits for (those in `owned`):
// orphans handed to this process end up here once they exit.
void reapAdoptedZombies(const QList<pid_t> &owned);

// SIGKILL to each pid, the deepest first, then reaps those that are this process's children
// (never those a QProcess waits for: their pids are not in the list given here).
void killAndReap(QList<pid_t> pids);

} // namespace kestrevan::test
