// The flight-recorder reader against ring headers that claim far more than a coach writes: how
// much the peak resident set grows while the tail is read (a counter, not a timing target), and
// how long a realistic ring takes.
//
// Two files claim 2,500,000 slots of 4 KiB (10.24 GB): one holds the header and 100 slots, the
// other is a sparse file of the full 10.24 GB with samples at its start. The reader reads at most
// 64 MiB, in blocks, so the growth stays near a block whatever the header says.
//   build/test/bench/flight_recorder_bench   (or a release build's, for the timings)
#include "../tests/core/services/coach/forensics/flight_recorder_fixture.h"
#include "core/services/coach/forensics/flight_recorder.h"
#include "core/services/coach/forensics/flight_recorder_file.h"
#include "peak_memory.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::bench;
using kestrevan::test::RingFixture;

namespace {

constexpr double kT0 = 1767225600.0;
constexpr int kClaimRecord = 4096;
constexpr quint32 kClaimCapacity = 2500000; // 2,500,000 × 4 KiB = 10.24 GB
constexpr qint64 kClaimedBytes = qint64(kClaimCapacity) * kClaimRecord;

// Writes `count` samples one second apart after a header that claims 10.24 GB; `sparseTo` > 0
// stretches the file to that length without writing it.
bool writeClaimingRing(const QString &path, int count, qint64 sparseTo)
{
    RingFixture ring(kClaimRecord, kClaimCapacity);
    for (int i = 0; i < count; ++i)
        ring.addFullSlot(kT0 + i);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ring.bytes()) < 0)
        return false;
    return sparseTo <= 0 || file.resize(sparseTo);
}

void measureTail(benchmark::State &state, const QString &path)
{
    double growthMiB = 0;
    qsizetype samples = 0;
    for (auto _ : state) {
        resetPeakRss();
        const qint64 before = statusKiB("VmHWM");
        const auto ring = readFlightRecorderRingTail(path, 300s);
        growthMiB = double(statusKiB("VmHWM") - before) / 1024.0;
        samples = ring ? ring->samples.size() : -1;
        benchmark::DoNotOptimize(ring);
    }
    state.counters["peak_rss_growth_MiB"] = growthMiB;
    state.counters["samples"] = double(samples);
    state.counters["claimed_GB"] = double(kClaimedBytes) / 1e9;
}

} // namespace

static void BM_RingHeaderClaiming10GBOverASmallFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flight_recorder.bin"));
    if (!writeClaimingRing(path, 100, 0)) {
        state.SkipWithError("cannot write the ring");
        return;
    }
    measureTail(state, path);
}
BENCHMARK(BM_RingHeaderClaiming10GBOverASmallFile)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_RingHeaderClaiming10GBOverASparse10GBFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flight_recorder.bin"));
    if (!writeClaimingRing(path, 100, kClaimedBytes)) {
        state.SkipWithError("cannot write a sparse 10 GB file here");
        return;
    }
    measureTail(state, path);
}
BENCHMARK(BM_RingHeaderClaiming10GBOverASparse10GBFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// A coach sampling once a second for an hour into 96-byte records.
static void BM_RealisticRingTail(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flight_recorder.bin"));
    RingFixture ring(96, 3600);
    for (int i = 0; i < 3600; ++i)
        ring.addFullSlot(kT0 + i);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ring.bytes()) < 0) {
        state.SkipWithError("cannot write the ring");
        return;
    }
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(readFlightRecorderRingTail(path, 300s));
}
BENCHMARK(BM_RealisticRingTail)->Unit(benchmark::kMicrosecond);
