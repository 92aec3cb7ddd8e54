// A response body that does not end, sent over loopback to the backend client: how much memory
// the client takes before the request ends. Reports the growth of the peak resident set and how
// much the server sent as counters (not timing targets).
//
// A client without a response cap reads until memory runs out, so measure without sanitizers and
// under an address-space limit, and read the peak from outside as well:
//   prlimit --as=$((4 << 30)) /usr/bin/time -v build/release-bench/bench/endless_body_bench
// ("Maximum resident set size" is there even when the limit ends the run).
#include "core/network/backend_http_client.h"
#include "loopback_http_server.h"
#include "peak_memory.h"
#include "wait.h"


#include <benchmark/benchmark.h>


using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;
using namespace kestrevan::bench;

namespace {

constexpr qint64 kWriteSize = 256 * 1024;

} // namespace

static void BM_EndlessBodyPeakMemory(benchmark::State &state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    LoopbackHttpServer server;
    if (!server.listen()) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    // Chunked white space with no length announced: to the client it looks endless.
    qint64 served = 0;
    HttpResponse response;
    response.header("Content-Type", "application/json");
    response.framing = HttpResponse::Framing::Chunked;
    response.closeAfterBody = true;
    response.writeSize = kWriteSize;
    response.bodyLength = size;
    response.bodySource = [&served](qint64 offset, qint64 n) {
        served = offset + n;
        return QByteArray(n, ' ');
    };
    server.route("GET", "/endless", response);
    const BackendHttpClient client(server.url("/").toString().chopped(1), NetworkSinks{});
    QObject context;
    double growthMiB = 0;
    QString outcome;

    for (auto _ : state) {
        served = 0;
        resetPeakRss();
        const qint64 before = statusKiB("VmRSS");
        std::optional<HttpResult> result;
        client.get("/endless", &context, [&](const HttpResult &r) { result = r; });
        if (!waitUntil([&] { return result.has_value(); }, 10min)) {
            state.SkipWithError("the request did not end");
            return;
        }
        growthMiB = double(statusKiB("VmHWM") - before) / 1024.0;
        outcome = result->isOk() ? QStringLiteral("ok") : result->error().toString();
    }
    state.counters["body_MiB"] = double(state.range(0));
    state.counters["served_MiB"] = double(served) / (1024.0 * 1024.0);
    state.counters["peak_rss_growth_MiB"] = growthMiB;
    state.SetLabel(outcome.toStdString());
}
BENCHMARK(BM_EndlessBodyPeakMemory)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
