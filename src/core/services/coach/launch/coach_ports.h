#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

// The loopback ports between the application, the coach and the game, process-wide. Each holds its
// default until something assigns it; the values stay in force until the next launch changes them,
// so a stop addresses the ports the previous launch chose. Read and written on the event loop.
class CoachPorts {
public:
    static constexpr int kWebhookBase = 18100;   // the application's webhook server
    static constexpr int kCoachHttpBase = 39144; // the coach's control API
    static constexpr int kGsiBase = 19151;       // the coach's game-state listener

    static int webhook();
    static void setWebhook(int port);
    static int coachHttp();
    static void setCoachHttp(int port);
    static int gsi();
    static void setGsi(int port);

    // "⚠ Port conflict detected — using webhook=… coach_http=… gsi=… (defaults 18100/39144/19151)."
    // when any port differs from its default; none otherwise.
    static std::optional<QString> conflictLine();

    // The launch's port choice: the control port, then the game-state port, each the first free
    // port from its default; then the conflict line through `log`, when there is one. Throws what
    // PortAllocator::findFree throws, leaving the ports already chosen.
    static void chooseLaunchPorts(const std::function<void(const QString &)> &log);
};

// Finds a port on 127.0.0.1 that can be listened on.
class PortAllocator {
public:
    static constexpr int kRangeSize = 20; // the first port and the 19 after it
    static constexpr int kMaxPort = 65535;

    // The first port from `first` to `first` + 19 (never past 65535) whose probe bind succeeds;
    // `first` itself when none does, so the caller starts on a port in use rather than failing.
    // The probe is closed before this returns: another process may take the port in between.
    // Throws std::invalid_argument for a first port outside 1..65535 and std::system_error when
    // no socket can be made at all (the socket layer itself failed, not a port in use).
    static int findFree(int first);

    // Whether a listening socket can be opened on 127.0.0.1:port now (closed again at once).
    // Throws std::system_error when no socket can be made at all.
    static bool canListen(int port);
};

} // namespace kestrevan
