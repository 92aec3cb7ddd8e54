// The coach bundle download (downloadToFile) on loopback: a 200 MB body streamed to disk with the
// peak resident set flat, fresh and resumed from half-way. Reports the peak (VmHWM) and its growth
// over the download as counters, not timing targets. The application's release download
// (BinaryDownloader) runs on the same body beside it, fresh, its digest check included: its time
// is read against the fresh coach download of the same run.
//
//   TMPDIR=$(mktemp -d) prlimit --as=4294967296 <build>/bench/coach_download_bench
#include "core/services/app_update/binary_downloader.h"
#include "core/services/coach_install/file_digest.h"
#include "core/services/coach_install/resumable_download.h"
#include "loopback_http_server.h"
#include "peak_memory.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// The pattern body of `size` bytes, ranges served, under a strong ETag.
HttpResponse patternResponse(qint64 size)
{
    HttpResponse response;
    response.bodySource = pattern;
    response.bodyLength = size;
    response.writeSize = kWriteSize;
    response.servesRanges = true;
    response.header("ETag", "\"bench\"");
    return response;
}

} // namespace

// range(0): the body in MB; range(1): 1 to resume a partial of half the body.
static void BM_CoachDownloadPeakMemory(benchmark::State &state)
{
    const qint64 size = state.range(0) * 1000 * 1000;
    const bool resume = state.range(1) != 0;
    LoopbackHttpServer server;
    if (!server.listen()) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    server.route("GET", "/coach.zip", patternResponse(size));

    QTemporaryDir dir;
    const QString target = dir.filePath("coach.zip");
    for (auto _ : state) {
        QFile::remove(target);
        QFile::remove(ResumableDownload::etagFileFor(target));
        if (resume) {
            QFile partial(target);
            if (!partial.open(QIODevice::WriteOnly)) {
                state.SkipWithError("cannot write the partial");
                return;
            }
            for (qint64 at = 0; at < size / 2; at += kWriteSize)
                partial.write(pattern(at, std::min(kWriteSize, size / 2 - at)));
            partial.close();
            QFile side(ResumableDownload::etagFileFor(target));
            if (!side.open(QIODevice::WriteOnly) || side.write("\"bench\"") < 0) {
                state.SkipWithError("cannot write the side file");
                return;
            }
        }
        QObject context;
        std::optional<DownloadResult> result;
        resetPeakRss();
        const qint64 before = statusKiB("VmRSS");
        downloadToFile(target, size, {}, server.url("/coach.zip"), resume, &context,
                       [&](const DownloadResult &r) { result = r; });
        if (!waitUntil([&] { return result.has_value(); }, 30min) || !result->ok() || result->bytesWritten != size) {
            state.SkipWithError("the download did not complete");
            return;
        }
        const qint64 peak = statusKiB("VmHWM");
        state.counters["body_MB"] = double(size) / 1e6;
        state.counters["vm_hwm_MiB"] = double(peak) / 1024.0;
        state.counters["peak_rss_growth_MiB"] = double(peak - before) / 1024.0;
    }
    state.SetBytesProcessed(state.iterations() * (resume ? size / 2 : size));
}
BENCHMARK(BM_CoachDownloadPeakMemory)->Args({200, 0})->Args({200, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the body in MB. A fresh download into an empty update folder, then its SHA-256 check.
static void BM_AppBinaryDownloadPeakMemory(benchmark::State &state)
{
    const qint64 size = state.range(0) * 1000 * 1000;
    LoopbackHttpServer server;
    if (!server.listen()) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    server.route("GET", "/Kestrevan.zip", patternResponse(size));

    Sha256 digest;
    for (qint64 at = 0; at < size; at += kWriteSize)
        digest.add(pattern(at, std::min(kWriteSize, size - at)));
    const QString sha256 = QString::fromLatin1(digest.hexDigest());
    const AppPlatformArtifact artifact{server.url("/Kestrevan.zip"), sha256, size};

    QTemporaryDir dir;
    const QString folder = dir.filePath("update");
    for (auto _ : state) {
        QDir(folder).removeRecursively();
        QObject context;
        std::optional<app_update::DownloadResult> result;
        const Clock &clock = Clock::instance();
        Clock::TimePoint bodyDone{};
        resetPeakRss();
        const qint64 before = statusKiB("VmRSS");
        const Clock::TimePoint started = clock.now();
        app_update::BinaryDownloader().download(
            artifact, folder, {}, [&] { bodyDone = clock.now(); }, AppVersion{1, 5, 0}, &context,
            [&](const app_update::DownloadResult &r) { result = r; });
        if (!waitUntil([&] { return result.has_value(); }, 30min) || !result->ok()) {
            state.SkipWithError("the download did not complete");
            return;
        }
        const qint64 peak = statusKiB("VmHWM");
        state.counters["body_MB"] = double(size) / 1e6;
        state.counters["vm_hwm_MiB"] = double(peak) / 1024.0;
        state.counters["peak_rss_growth_MiB"] = double(peak - before) / 1024.0;
        // The split between streaming the body and checking its digest.
        using Ms = std::chrono::duration<double, std::milli>;
        state.counters["body_ms"] = Ms(bodyDone - started).count();
        state.counters["digest_ms"] = Ms(clock.now() - bodyDone).count();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_AppBinaryDownloadPeakMemory)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
