// Extracting a coach bundle: the safe extractor against `unzip` on the same archive, and the peak
// resident set over the extraction, which must not grow with the archive (entries are streamed
// through one 1 MiB buffer). The archive is built once per size with `zip -6` from a bundle-like
// tree: large incompressible files (libraries, models) and many small compressible ones (scripts).
// The archive is hard-linked before each run, because the extractor deletes what it extracted.
//
//   <build>/bench/zip_extract_bench --benchmark_filter=/200
// Compare the two rates ("bytes_per_second") and "peak_rss_growth_kib" across the sizes.
#include "core/services/coach_install/zip_extract.h"
#include "peak_memory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <unistd.h>

using namespace kestrevan;
using namespace kestrevan::bench;

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=0";
}
#endif

namespace {

struct Bundle {
    std::unique_ptr<QTemporaryDir> dir;
    QString zip;
    qint64 expandedBytes = 0;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// About `megabytes` MiB expanded: 60 % in 1 MiB random files, 40 % in 32 KiB text files.
const Bundle &bundleOf(int megabytes)
{
    static std::map<int, Bundle> bundles;
    Bundle &bundle = bundles[megabytes];
    if (bundle.dir)
        return bundle;
    bundle.dir = std::make_unique<QTemporaryDir>();
    const QString tree = bundle.dir->filePath(QStringLiteral("tree/Kestrevan Coach"));
    QRandomGenerator random(42);
    const qint64 total = qint64(megabytes) * 1024 * 1024;
    for (int i = 0; bundle.expandedBytes < total * 6 / 10; ++i) {
        QByteArray bytes(1024 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        writeFile(tree + QStringLiteral("/_internal/lib%1.so").arg(i), bytes);
        bundle.expandedBytes += bytes.size();
    }
    QByteArray text;
    for (int line = 0; text.size() < 32 * 1024; ++line)
        text += "def handler_" + QByteArray::number(line) + "(event):\n    return coach.speak(event, " +
                QByteArray::number(random.bounded(1000)) + ")\n";
    for (int i = 0; bundle.expandedBytes < total; ++i) {
        writeFile(tree + QStringLiteral("/_internal/py/m%1/s%2.py").arg(i / 100).arg(i), text);
        bundle.expandedBytes += text.size();
    }
    writeFile(tree + QStringLiteral("/Kestrevan Coach"), QByteArray(4096, 'x'));
    bundle.zip = bundle.dir->filePath(QStringLiteral("bundle.zip"));
    QProcess zip;
    zip.setWorkingDirectory(bundle.dir->filePath(QStringLiteral("tree")));
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-6"), bundle.zip,
                                      QStringLiteral("Kestrevan Coach")});
    zip.waitForFinished(-1);
    QDir(bundle.dir->filePath(QStringLiteral("tree"))).removeRecursively();
    return bundle;
}

void BM_ExtractZip(benchmark::State &state)
{
    const Bundle &bundle = bundleOf(int(state.range(0)));
    if (!QFileInfo::exists(bundle.zip))
        return state.SkipWithError("zip is not installed");
    const QString copy = bundle.dir->filePath(QStringLiteral("run.zip"));
    const QString staging = bundle.dir->filePath(QStringLiteral("staging"));
    qint64 growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        ::link(QFile::encodeName(bundle.zip).constData(), QFile::encodeName(copy).constData());
        QDir(staging).removeRecursively();
        resetPeakRss();
        const qint64 before = statusKiB("VmRSS");
        state.ResumeTiming();
        const ZipExtractResult result = extractZipBlocking(staging, copy);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        growth = std::max(growth, statusKiB("VmHWM") - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bundle.expandedBytes);
    state.counters["peak_rss_growth_kib"] = double(growth);
    QDir(staging).removeRecursively();
}

void BM_Unzip(benchmark::State &state)
{
    const Bundle &bundle = bundleOf(int(state.range(0)));
    if (!QFileInfo::exists(bundle.zip))
        return state.SkipWithError("zip is not installed");
    const QString staging = bundle.dir->filePath(QStringLiteral("staging"));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(staging).removeRecursively();
        state.ResumeTiming();
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), bundle.zip,
                                              QStringLiteral("-d"), staging});
        if (!unzip.waitForFinished(-1) || unzip.exitCode() != 0)
            return state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * bundle.expandedBytes);
    QDir(staging).removeRecursively();
}

} // namespace

BENCHMARK(BM_ExtractZip)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unzip)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
