// Streaming a large body to disk: memory must stay flat whatever the body's size. Reports the
// growth of the peak resident set over the download as a counter (not a timing target).
// In a sanitizer build the allocator's quarantine of freed chunks would show up as growth, so this
// program turns the quarantine off by default (an ASAN_OPTIONS of your own takes precedence).
#include "core/utils/download_deadlines.h"
#include "loopback_http_server.h"
#include "wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=0";
}
#endif

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
qint64 statusKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}

// Resets the peak resident set (VmHWM) to the current one.
void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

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
    QNetworkAccessManager nam;
    QObject context;
    double growthMiB = 0;

    for (auto _ : state) {
        QTemporaryFile file;
        if (!file.open()) {
            state.SkipWithError("cannot open a temporary file");
            return;
        }
        resetPeakRss();
        const qint64 before = statusKiB("VmRSS");

        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(server.url("/big.zip"))));
        std::optional<BodyWriteResult> result;
        writeBodyWithDeadlines(reply.get(), {}, file, 10min, &context, [&](const BodyWriteResult &r) { result = r; });
        if (!waitUntil([&] { return result.has_value(); }, 10min) || !result->ok() || result->bytesWritten != size) {
            state.SkipWithError("the download did not complete");
            return;
        }
        growthMiB = double(statusKiB("VmHWM") - before) / 1024.0;
    }
    state.counters["body_MiB"] = double(state.range(0));
    state.counters["peak_rss_growth_MiB"] = growthMiB;
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_StreamedDownloadPeakMemory)->Arg(20)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
