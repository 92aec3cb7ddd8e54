// The UI thread's time in store writes: the first write path (every change encoded, written and
// synced on the caller's thread before the setter returns) against the write-behind path, in the
// same run, on the same folder kind.
//   - 100 writes of 2 MB entries, keys cycling over five slots so the shared box stays under its
//     16 MiB bound: into cache_box the first way, into cache_box behind, into a feature cache.
//   - 1,000 writes of small keys into cache_box, the first way and behind.
// "ui_ms" counts the setter calls and the event-loop turns between them (where the write-behind
// path takes its workers' answers); "on_disk_ms" runs until a flush says everything is written.
//
//   TMPDIR=$(mktemp -d) <build>/bench/store_writes_bench
#include "core/errors/error_sink.h"
#include "core/services/cache_store.h"
#include "core/services/storage_service.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace kestrevan;

namespace {

class QuietErrors final : public ErrorSink {
public:
    void recordError(const QString &, const QString &, const std::optional<QString> &) override { ++errors; }
    void setCustomKey(const QString &, const QJsonValue &) override {}
    int errors = 0;
};

enum Path { FirstWay = 0, Behind = 1, FeatureCache = 2 };

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An analysis-sized JSON text of `bytes` ASCII characters, different per `seed`.
QByteArray documentOf(qsizetype bytes, int seed)
{
    QByteArray text("{\"rows\":[");
    for (int row = 0; text.size() < bytes - 64; ++row)
        text += "{\"t\":" + QByteArray::number(row * 30 + seed) + ",\"gold\":" + QByteArray::number(row * 7 + seed) +
                ",\"note\":\"lane phase\"},";
    text.chop(1);
    text += "]}";
    return text.leftJustified(bytes, ' ');
}

void waitForFlush(StorageService &store)
{
    const QFuture<void> written = store.flush();
    while (!written.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

struct Figures {
    double uiMs = 0;
    double longestMs = 0;
    double onDiskMs = 0;
};

// Runs `writes` on a fresh store of the chosen path; write(i) makes the i-th change.
Figures measure(Path path, int writes, const std::function<void(StorageService &, CacheStore *, int)> &write)
{
    QTemporaryDir dir;
    QuietErrors errors;
    StorageService::Options options{dir.path(), {}};
    options.writeBehind = path != FirstWay;
    StorageService store(errors, options);
    store.initialize();
    CacheStore *cache = path == FeatureCache ? &store.featureCache(QStringLiteral("analyses"), {15}) : nullptr;

    Figures figures;
    const auto start = Clock::now();
    for (int i = 0; i < writes; ++i) {
        const auto call = Clock::now();
        write(store, cache, i);
        QCoreApplication::processEvents();
        const double ms = msSince(call);
        figures.uiMs += ms;
        figures.longestMs = std::max(figures.longestMs, ms);
    }
    waitForFlush(store);
    figures.onDiskMs = msSince(start);
    if (errors.errors != 0)
        qFatal("the store reported %d failures", errors.errors);
    return figures;
}

void report(benchmark::State &state, const Figures &figures, int writes)
{
    state.counters["ui_ms"] = figures.uiMs;
    state.counters["ui_ms_per_write"] = figures.uiMs / writes;
    state.counters["ui_ms_longest"] = figures.longestMs;
    state.counters["on_disk_ms"] = figures.onDiskMs;
}

} // namespace

static void BM_StoreBigEntries(benchmark::State &state)
{
    const Path path = Path(state.range(0));
    constexpr int kWrites = 100;
    QList<QByteArray> documents;
    for (int slot = 0; slot < 5; ++slot)
        documents << documentOf(2 * 1000 * 1000, slot);
    QList<QString> texts;
    for (const QByteArray &document : documents)
        texts << QString::fromLatin1(document);
    for (auto _ : state) {
        const Figures figures = measure(path, kWrites, [&](StorageService &store, CacheStore *cache, int i) {
            const QString key = QStringLiteral("pga_details_765_%1").arg(i % 5);
            if (cache)
                cache->put(key, documents[i % 5]);
            else
                store.cacheString(key, texts[i % 5]);
        });
        report(state, figures, kWrites);
    }
}
BENCHMARK(BM_StoreBigEntries)
    ->ArgName("path")
    ->Arg(FirstWay)
    ->Arg(Behind)
    ->Arg(FeatureCache)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_StoreSmallKeys(benchmark::State &state)
{
    const Path path = Path(state.range(0));
    constexpr int kWrites = 1000;
    for (auto _ : state) {
        const Figures figures = measure(path, kWrites, [](StorageService &store, CacheStore *, int i) {
            store.cacheString(QStringLiteral("public_check_refresh_%1").arg(i), QStringLiteral("2024-06-01T12:00:00"));
        });
        report(state, figures, kWrites);
    }
}
BENCHMARK(BM_StoreSmallKeys)
    ->ArgName("path")
    ->Arg(FirstWay)
    ->Arg(Behind)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
