#include "core/services/coach/launch/coach_ports.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrevan {

namespace {

std::atomic<int> g_webhook{CoachPorts::kWebhookBase};
std::atomic<int> g_coachHttp{CoachPorts::kCoachHttpBase};
std::atomic<int> g_gsi{CoachPorts::kGsiBase};

// Closes the probe socket on every path.
class SocketHandle {
public:
    explicit SocketHandle(int fd) : m_fd(fd) {}
    ~SocketHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SocketHandle(const SocketHandle &) = delete;
    SocketHandle &operator=(const SocketHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// True when a listening socket could be opened on 127.0.0.1:port. SO_REUSEADDR as the coach's own
// server sets it: the connections of a coach that just exited linger in TIME_WAIT, and without it
// every restart would move the coach to another port. On Linux it never lets a second socket
// listen on a port that another one listens on.
bool PortAllocator::canListen(int port)
{
    SocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a probe socket");
    const int reuse = 1;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;
    return ::listen(socket.fd(), 0) == 0;
}

int CoachPorts::webhook()
{
    return g_webhook.load(std::memory_order_relaxed);
}

void CoachPorts::setWebhook(int port)
{
    g_webhook.store(port, std::memory_order_relaxed);
}

int CoachPorts::coachHttp()
{
    return g_coachHttp.load(std::memory_order_relaxed);
}

void CoachPorts::setCoachHttp(int port)
{
    g_coachHttp.store(port, std::memory_order_relaxed);
}

int CoachPorts::gsi()
{
    return g_gsi.load(std::memory_order_relaxed);
}

void CoachPorts::setGsi(int port)
{
    g_gsi.store(port, std::memory_order_relaxed);
}

std::optional<QString> CoachPorts::conflictLine()
{
    if (webhook() == kWebhookBase && coachHttp() == kCoachHttpBase && gsi() == kGsiBase)
        return std::nullopt;
    return QStringLiteral("⚠ Port conflict detected — using webhook=%1 coach_http=%2 gsi=%3 (defaults %4/%5/%6).")
        .arg(webhook())
        .arg(coachHttp())
        .arg(gsi())
        .arg(kWebhookBase)
        .arg(kCoachHttpBase)
        .arg(kGsiBase);
}

void CoachPorts::chooseLaunchPorts(const std::function<void(const QString &)> &log)
{
    setCoachHttp(PortAllocator::findFree(kCoachHttpBase));
    setGsi(PortAllocator::findFree(kGsiBase));
    if (const auto line = conflictLine(); line && log)
        log(*line);
}

int PortAllocator::findFree(int first)
{
    if (first < 1 || first > kMaxPort)
        throw std::invalid_argument("port out of range: " + std::to_string(first));
    const int last = std::min(first + kRangeSize - 1, kMaxPort);
    for (int port = first; port <= last; ++port) {
        if (canListen(port))
            return port;
    }
    return first;
}

} // namespace kestrevan
