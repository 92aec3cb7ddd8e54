// SHA-256 of a large bundle, streamed through OpenSSL's EVP interface, against the `openssl dgst
// -sha256` command on the same file (goal: at least 0.9 of its speed). The file is written once to a
// temporary folder and read from the page cache by both, each run three times after a warm-up read;
// the best run of each counts. Reports both throughputs and their ratio as counters.
//
//   TMPDIR=$(mktemp -d) <build>/bench/sha256_bench
#include "core/services/coach_install/file_digest.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace kestrevan;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QByteArray opensslDigest(const QString &path)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r"), path});
    if (!openssl.waitForFinished(10 * 60 * 1000) || openssl.exitCode() != 0)
        return {};
    return openssl.readAllStandardOutput().left(64);
}

} // namespace

static void BM_Sha256FileAgainstOpensslCommand(benchmark::State &state)
{
    const qint64 size = state.range(0) * kMiB;
    QTemporaryFile file;
    if (!file.open()) {
        state.SkipWithError("cannot open a temporary file");
        return;
    }
    QByteArray block(4 * kMiB, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + i / 4096) % 251);
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    file.flush();
    const QString path = file.fileName();

    for (auto _ : state) {
        const QByteArray ours = sha256FileHex(path); // also the warm-up read
        if (opensslDigest(path) != ours) {
            state.SkipWithError("the digests differ, or openssl did not run");
            return;
        }
        double bestOurs = 1e9, bestOpenssl = 1e9;
        for (int run = 0; run < 3; ++run) {
            bestOurs = std::min(bestOurs, secondsOf([&] { benchmark::DoNotOptimize(sha256FileHex(path)); }));
            bestOpenssl = std::min(bestOpenssl, secondsOf([&] { benchmark::DoNotOptimize(opensslDigest(path)); }));
        }
        const double mib = double(size) / kMiB;
        state.counters["ours_MiB_per_s"] = mib / bestOurs;
        state.counters["openssl_MiB_per_s"] = mib / bestOpenssl;
        state.counters["ours_over_openssl"] = bestOpenssl / bestOurs;
    }
}
BENCHMARK(BM_Sha256FileAgainstOpensslCommand)->Arg(512)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
