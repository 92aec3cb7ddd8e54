// Streaming a large body to disk: memory must stay flat whatever the body's size and however fast
// the peer sends. Two peers: the test kit's loopback server, which runs on this thread and so sends
// only while the writer is idle, and a raw peer on a thread of its own that writes as fast as the
// socket takes it, outrunning the writer, which can also hand the body over late, once a backlog
// waits unread in the reply. The body is handed to the writer once the headers are in, as callers
// do. Reports, per download, the peak resident set (VmHWM), its growth over the download (and past
// a late hand-over) and the most the response held unread after the writer's turn, as counters
// (not timing targets).
//
// The figure for a release: a Release build without sanitizers, capped so that a fault cannot
// exhaust the machine, the file streamed to a temporary folder of its own, e.g.
//   TMPDIR=$(mktemp -d) prlimit --as=4294967296 <build>/bench/download_bench --benchmark_filter=/2048/
// In a sanitizer build the allocator's quarantine of freed chunks would show up as growth, so this
// program turns the quarantine off by default (an ASAN_OPTIONS of your own takes precedence).
#include "core/utils/download_deadlines.h"
#include "loopback_http_server.h"
#include "peak_memory.h"
#include "wait.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;
using namespace kestrevan::bench;

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=0";
}
#endif

namespace {

constexpr qint64 kPeriod = 251;
constexpr qint64 kWriteSize = 256 * 1024;

// Byte i of the body is i * 31 mod 251, cut from one precomputed stretch.
QByteArray pattern(qint64 offset, qint64 n)
{
    static const QByteArray stretch = [] {
        QByteArray bytes(kWriteSize + kPeriod, Qt::Uninitialized);
        for (qint64 i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 % kPeriod);
        return bytes;
    }();
    return stretch.mid(offset % kPeriod, n);
}

// One HTTP response of `size` bytes to the first connection, written from a thread of its own as
// fast as the socket takes it. Stops after the body, or when the client goes.
class FastPeer {
public:
    explicit FastPeer(qint64 size) : m_size(size)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FastPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    bool isListening() const { return m_port != 0; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/big.zip").arg(m_port)); }

private:
    void serve()
    {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_size) + "\r\nConnection: close\r\n\r\n";
        bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
        for (qint64 sent = 0; open && sent < m_size;) {
            const QByteArray piece = pattern(sent, std::min(kWriteSize, m_size - sent));
            const ssize_t n = ::send(client, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
            open = n > 0;
            sent += std::max<ssize_t>(n, 0);
        }
        ::close(client);
    }

    qint64 m_size;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// Downloads `url` into a temporary file and reports the memory counters; false when it failed.
// `backlog` > 0 hands the body over only once the reply holds that much unread, as a caller busy
// elsewhere would; the peak is then counted from the hand-over.
bool measureDownload(benchmark::State &state, const QUrl &url, qint64 size, qint64 backlog = 0)
{
    QNetworkAccessManager nam;
    QObject context;
    QTemporaryFile file;
    if (!file.open()) {
        state.SkipWithError("cannot open a temporary file");
        return false;
    }
    resetPeakRss();
    const qint64 before = statusKiB("VmRSS");

    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(url)));
    // A caller looks at the status and headers before it streams the body; until then the reply
    // reads without a bound.
    if (!waitUntil([&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }, 1min)) {
        state.SkipWithError("no response headers");
        return false;
    }
    if (backlog > 0) {
        if (!waitUntil([&] { return reply->bytesAvailable() >= backlog || reply->isFinished(); }, 5min)) {
            state.SkipWithError("no backlog");
            return false;
        }
        resetPeakRss();
    }
    const qint64 handedOver = statusKiB("VmRSS");
    std::optional<BodyWriteResult> result;
    writeBodyWithDeadlines(reply.get(), {}, file, 30min, &context, [&](const BodyWriteResult &r) { result = r; });
    // Connected after the writer, so it sees what the reply still holds once the writer had its turn.
    qint64 mostUnread = 0;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &context,
                     [&] { mostUnread = std::max(mostUnread, reply->bytesAvailable()); });
    if (!waitUntil([&] { return result.has_value(); }, 30min) || !result->ok() || result->bytesWritten != size) {
        state.SkipWithError("the download did not complete");
        return false;
    }
    const qint64 peak = statusKiB("VmHWM");
    state.counters["body_MiB"] = double(size) / (1024 * 1024);
    state.counters["vm_hwm_MiB"] = double(peak) / 1024.0;
    state.counters["peak_rss_growth_MiB"] = double(peak - before) / 1024.0;
    state.counters["most_unread_KiB"] = double(mostUnread) / 1024.0;
    if (backlog > 0)
        state.counters["peak_over_hand_over_MiB"] = double(peak - handedOver) / 1024.0;
    return true;
}

} // namespace

static void BM_StreamedDownloadPeakMemory(benchmark::State &state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    LoopbackHttpServer server;
    if (!server.listen()) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    HttpResponse response;
    response.bodySource = pattern;
    response.bodyLength = size;
    response.writeSize = kWriteSize;
    server.route("GET", "/big.zip", response);
    for (auto _ : state) {
        if (!measureDownload(state, server.url("/big.zip"), size))
            return;
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_StreamedDownloadPeakMemory)->Arg(20)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the body in MiB; range(1): MiB already waiting unread in the reply when the body is
// handed over late (0: at once).
static void BM_FastPeerDownloadPeakMemory(benchmark::State &state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    for (auto _ : state) {
        FastPeer peer(size);
        if (!peer.isListening()) {
            state.SkipWithError("cannot listen on loopback");
            return;
        }
        if (!measureDownload(state, peer.url(), size, state.range(1) * 1024 * 1024))
            return;
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_FastPeerDownloadPeakMemory)
    ->Args({64, 0})
    ->Args({2048, 0})
    ->Args({2048, 256})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
