#pragma once

#include "core/services/coach/exit/coach_process_sweep.h"
#include "core/utils/clock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace kestrevan {

// Frees a loopback port that a coach left behind. It kills only the process the coach's own
// heartbeat names, and only when that very process is the one listening on the port and runs a
// coach executable; any other holder is left alone and the launch moves to another port.
class CoachPortReaper {
public:
    static constexpr std::chrono::milliseconds kReleaseWait{5000};
    static constexpr std::chrono::milliseconds kReleasePoll{250};

    // `processes`: the /proc tree the holder is looked up in and how it is signalled;
    // `executables`: the coach's executable files, the only ones whose holder may be killed.
    explicit CoachPortReaper(CoachSweepOptions processes = {}, QStringList executables = {})
        : m_processes(std::move(processes)), m_executables(std::move(executables))
    {
    }

    // True when nothing can listen on 127.0.0.1:port right now.
    static bool isPortHeld(int port);
    // The process of this user listening on the port (IPv4 or IPv6), from the socket tables and
    // the processes' open descriptors; none when no such process can be seen.
    std::optional<qint64> holderPid(int port) const;
    // The inodes of the listening sockets on `port` in one /proc/net/tcp or tcp6 table.
    static QList<quint64> listeningSocketInodes(const QByteArray &table, int port);
    // SIGKILL to the holder, only when it is exactly `expected` (above 0), runs one of the
    // executables and kills are allowed.
    bool killByPort(int port, std::optional<qint64> expected) const;
    // Polls every 250 ms for up to 5 s; answers whether the port is free at the end.
    static void waitForRelease(int port, Clock &clock, QObject *context, std::function<void(bool)> done);
    // True when the port is free at the end: at once when it is not held, otherwise after
    // killByPort and waitForRelease.
    void reapIfHeld(int port, std::optional<qint64> expected, Clock &clock, QObject *context,
                    std::function<void(bool)> done) const;

private:
    CoachSweepOptions m_processes;
    QStringList m_executables;
};

} // namespace kestrevan
