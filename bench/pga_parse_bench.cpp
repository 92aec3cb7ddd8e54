// The analysis record of the 2 MB carry document, decoding included (what a worker thread does
// with a fetched or cached analysis), against a bare QJsonDocument::fromJson of the same text. The
// best of five runs of each counts. Reports both times and their ratio as counters.
//
//   <build>/bench/pga_parse_bench
#include "data/models/pga_detailed/pga_details_model.h"

#include "pga_corpus.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace kestrevan;

namespace {

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

static void BM_PgaRecordParseAgainstBareDecode(benchmark::State &state)
{
    const QByteArray text = test::pga_corpus::paddedCarryDocument();
    for (auto _ : state) {
        double bestRecord = 1e12, bestDecode = 1e12;
        for (int run = 0; run < 5; ++run) {
            bestRecord = std::min(bestRecord, millisecondsOf([&] {
                benchmark::DoNotOptimize(parsePGADetailsForCompute(text));
            }));
            bestDecode = std::min(bestDecode, millisecondsOf([&] {
                benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
            }));
        }
        state.counters["document_KiB"] = double(text.size()) / 1024;
        state.counters["record_ms"] = bestRecord;
        state.counters["bare_decode_ms"] = bestDecode;
        state.counters["record_over_decode"] = bestRecord / bestDecode;
    }
}
BENCHMARK(BM_PgaRecordParseAgainstBareDecode)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
