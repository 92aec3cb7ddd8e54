// The UI thread's longest stall while one analysis loads: the 2 MB carry document, answered by the
// loopback server and loaded through PGADetailProvider::loadPGADetails over the whole data stack
// and a real store in a temporary folder, from the request until the record is held and its cache
// write is on disk. A 1 ms timer on the UI thread records the longest gap between its ticks.
// Reference in the same run: the longest gap while a bare QJsonDocument::fromJson decodes the
// same bytes on the UI thread. Five runs of each; the medians and their ratio are the counters
// (goal: ratio at most 0.25), with the worst load gap beside them.
//
//   TMPDIR=$(mktemp -d) <build>/bench/pga_load_bench
#include "core/errors/error_sink.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/storage_service.h"
#include "core/utils/future_result.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"

#include "fake_backend.h"
#include "fake_reachability.h"
#include "pga_corpus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

using namespace kestrevan;

namespace {

class PgaLoadQuietErrors final : public ErrorSink {
public:
    void recordError(const QString &, const QString &, const std::optional<QString> &) override { ++errors; }
    void setCustomKey(const QString &, const QJsonValue &) override {}
    int errors = 0;
};

class PgaLoadQuietNetwork final : public NetworkFailureSink {
public:
    void error(const QString &, const QString &, const QString &) override {}
    void breadcrumb(const QString &, const QMap<QString, QString> &) override {}
    void warning(const QString &, const QStringList &, const QMap<QString, QString> &, const QVariantMap &) override {}
};

// The longest time between two ticks of a 1 ms timer on this thread while `work` runs; `work`
// starts on the first turn and says when it is done.
double longestTickGapMs(const std::function<void(std::function<void()> finished)> &work)
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    bool done = false;
    clock.start();
    ticker.start();
    QTimer::singleShot(0, [&] { work([&] { done = true; }); });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The gap up to the end counts too.
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

static void BM_PgaLoadLongestUiGapAgainstBareDecode(benchmark::State &state)
{
    const QByteArray document = test::pga_corpus::paddedCarryDocument();
    const QString steamId = QStringLiteral("76561198000000001");
    QTemporaryDir home;
    PgaLoadQuietErrors errors;
    PgaLoadQuietNetwork networkSink;
    NetworkFailureReporter reporter(networkSink);
    test::FakeReachability reachability;
    test::FakeBackend backend;
    StorageService::Options options;
    options.directory = home.path();
    StorageService storage(errors, options);
    storage.initialize();

    PGADetailProvider::Dependencies with;
    with.makeRepository = [&](const QString &token) {
        return PGADetailRepositoryImpl::forApiToken(token, {reporter, reachability, NetworkSinks{}, storage, &errors});
    };
    PGADetailProvider provider(with);
    provider.updateAuth(QStringLiteral("bench-token"), steamId);

    int match = 0;
    for (auto _ : state) {
        QList<double> loads, decodes;
        for (int run = 0; run < 5; ++run) {
            const QString matchId = QString::number(7000000000LL + ++match);
            backend.reply("GET", "/stats-api-dev/player/" + steamId.toUtf8() + "/pga/" + matchId.toUtf8(),
                          test::HttpResponse::json(200, document), test::BackendRole::CloudFunctions);
            loads << longestTickGapMs([&](std::function<void()> finished) {
                QObject::connect(&provider, &ChangeNotifier::changed, &provider, [&, finished] {
                    if (provider.state() == PGADetailState::Loading || provider.currentMatchId() != matchId)
                        return;
                    QObject::disconnect(&provider, &ChangeNotifier::changed, &provider, nullptr);
                    onFutureResult(storage.flush(), &provider, finished);
                });
                provider.loadPGADetails(matchId, steamId);
            });
            if (provider.state() != PGADetailState::Loaded)
                state.SkipWithError("the analysis did not load");
            decodes << longestTickGapMs([&](std::function<void()> finished) {
                benchmark::DoNotOptimize(QJsonDocument::fromJson(document));
                finished();
            });
        }
        const double load = medianOf(loads);
        const double decode = medianOf(decodes);
        state.counters["load_gap_ms"] = load;
        state.counters["load_gap_worst_ms"] = *std::max_element(loads.begin(), loads.end());
        state.counters["decode_gap_ms"] = decode;
        state.counters["ratio"] = load / decode;
        state.counters["errors"] = errors.errors;
    }
}
BENCHMARK(BM_PgaLoadLongestUiGapAgainstBareDecode)->Iterations(1)->Unit(benchmark::kMillisecond);
