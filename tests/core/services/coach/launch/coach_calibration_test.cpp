/*
 * Checks when a stored hardware check result may stand in for a new check, and how a provider line
 * printed by a running coach can undo that result. The fixture wires the step to an in-memory box,
 * a manual clock and two line lists; a test seeds a record or a VERSION file, makes a call, then
 * compares the answer with the lines and with what is left in the box. The step and its cache work
 * on one record under one key: lookup reads it, and a contradicting provider line replaces it with
 * a marker. Both line lists grow through a test, so loops that compare the whole log clear it
 * before the call.
 */
#include "core/services/coach/launch/coach_calibration.h"
#include "core/services/coach/launch/coach_calibration_step.h"

#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "temp_dir.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// The application version the step is told it runs in. Records are matched against the full text
// with its build part, so a record must carry exactly this value to be reused.
constexpr char kApp[] = "1.4.2+17";
// Tests read and write the box directly under this key, so it has to equal the key the cache
// itself uses; otherwise seeded records would go unseen.
constexpr char kKey[] = "calibration_last_result_v1";

// The launch's calibration step over an in-memory coach updater box, a manual clock and a coach
// bundle whose VERSION the test writes; no coach is ever started.
class CalibrationTest : public ::testing::Test {
protected:

    // The executable of a bundle whose VERSION says `version`; none: no VERSION file.
    QString coachOfVersion(const std::optional<QByteArray> &version)
    {
        // The VERSION file belongs in _internal beside the executable, and the step gets only the
        // executable's path, so it has to find the version from there.
        const QString executable = dir.write("bundle/Kestrevan Coach/Kestrevan Coach", "#!/bin/sh\n");
        if (version)
            dir.write("bundle/Kestrevan Coach/_internal/VERSION", *version);
        return executable;
    }

    std::optional<CalibrationResult> step(const QString &executable)
    {
        return calibration.run(executable);
    }

    void store(const QJsonObject &record) { box.put(kKey, record); }
    // A missing key and a value that is not an object both come back as an empty object, so this
    // cannot tell the two apart.
    QJsonObject stored() const { return box.get(kKey).value_or(QJsonValue()).toObject(); }

    qint64 nowMs() const { return clock.wallNow().toMSecsSinceEpoch(); }

    test::TempDir dir;
    test::ManualClock clock;
    test::InMemoryKeyValueBox box{QStringLiteral("coach_updater")};
    QStringList log;
    QStringList console;
    // Declared last on purpose: members are built in order of declaration and destroyed in
    // reverse, so the clock, the box and the lists that its hooks reach through `this` exist for
    // as long as it does.
    CoachCalibrationStep calibration{{[this] { return &box; }, [] { return std::optional<QString>(kApp); },
                                      [this](const QString &line) { log.append(line); },
                                      [this](const QString &line) { console.append(line); }},
                                     clock};
};

// Only a readable version below 1.8.2 gives an "unsupported" result. A missing or unreadable one
// counts as unknown, not old, and passes on to the next check, where this setup ends with
// noGpuPath. The 1.10.0 row guards the numeric comparison: as text it would sort before 1.8.2 and
// be wrongly called too old.
TEST_F(CalibrationTest, TheCoachVersionDecidesWhetherTheStepCanTakePart)
{
    struct Row {
        const char *name;
        std::optional<QByteArray> version;
        bool unsupported;
    };
    const Row rows[] = {
        {"1.8.1 predates the check", "1.8.1\n", true},
        {"1.8.1 with a build", "1.8.1+40", true},
        {"no VERSION", std::nullopt, false},
        {"unreadable VERSION", "beta", false},
        {"1.8.2 without a record", "1.8.2", false},
        {"1.10.0 without a record", "1.10.0", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        const auto result = step(coachOfVersion(row.version));
        if (row.unsupported) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->verdict, "unsupported");
            EXPECT_EQ(result->summary, "This coach does not support the hardware check");
            EXPECT_FALSE(result->fromCache);
            // Both unsupported rows expect the same line, so the build part of 1.8.1+40 must be
            // dropped before the version is logged.
            EXPECT_EQ(log, QStringList{"[Backend] calibration: coach 1.8.1 predates --calibrate (needs 1.8.2) — not probing"});
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(log, QStringList{"[Backend] calibration skipped (noGpuPath)"});
        }
        // The folder is shared by the rows. Without this, the "no VERSION" row would still find
        // 1.8.1+40 from the row before it and come out as unsupported.
        QFile::remove(dir.filePath("bundle/Kestrevan Coach/_internal/VERSION"));
    }
}

// A record is reused when both versions match and its fields have the right types. An "unknown"
// verdict must also have a stamp between 0 and 24 hours old, both ends of the rule being tied to
// the manual clock.
TEST_F(CalibrationTest, AStoredVerdictIsReusedOnlyForTheSameVersionsAndAnUnknownOneFor24Hours)
{
    struct Row {
        const char *name;
        QJsonObject record;
        bool reused;
    };
    // Milliseconds, the unit of stored_at_ms: 24 hours are 86,400,000, which is still reused,
    // while 25 hours are 90,000,000 and are not.
    const qint64 hour = 3600 * 1000;
    const QJsonObject known{{"app_version", kApp}, {"coach_version", "1.9.0"}, {"verdict", "gpu"},
                            {"exit_code", 0},      {"gpu_name", "RTX 3060"}, {"driver_version", "550.54"},
                            {"voice_on_gpu", true}, {"summary", "GPU used for voice."}};
    // Builds an "unknown" record whose stamp lies ageMs before the manual clock. A negative age
    // puts it in the future: -hour gives a stamp one hour ahead. Without an age the stamp is left
    // out.
    auto unknownAged = [&](std::optional<qint64> ageMs) {
        QJsonObject record{{"app_version", kApp}, {"coach_version", "1.9.0"}, {"verdict", "unknown"}};
        if (ageMs)
            record.insert("stored_at_ms", double(nowMs() - *ageMs));
        return record;
    };
    QJsonObject otherApp = known;
    otherApp.insert("app_version", "1.4.1+16");
    QJsonObject otherCoach = known;
    otherCoach.insert("coach_version", "1.9.1");
    QJsonObject wrongType = known;
    wrongType.insert("exit_code", "zero");
    const Row rows[] = {
        {"known verdict, same versions", known, true},
        {"another application version", otherApp, false},
        {"another coach version", otherCoach, false},
        {"unknown, 23 h old", unknownAged(23 * hour), true},
        {"unknown, exactly 24 h old", unknownAged(24 * hour), true},
        {"unknown, 25 h old", unknownAged(25 * hour), false},
        {"unknown, stored in the future", unknownAged(-hour), false},
        {"unknown, no stored_at_ms", unknownAged(std::nullopt), false},
        {"a key of the wrong type", wrongType, false},
    };
    // The records say 1.9.0 and the bundle 1.9.0+3, so a match proves that the coach's build part
    // is ignored, unlike the application's.
    const QString executable = coachOfVersion("1.9.0+3");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        store(row.record);
        log.clear();
        const auto result = step(executable);
        EXPECT_EQ(result.has_value(), row.reused);
        if (result) {
            EXPECT_TRUE(result->fromCache);
            ASSERT_EQ(log.size(), 1);
            EXPECT_TRUE(log[0].startsWith("[Backend] calibration cached for app 1.4.2+17 / coach 1.9.0: "
                                          "CalibrationResult(verdict: "))
                << qPrintable(log[0]);
        } else {
            // A record that cannot be reused leaves the step where it would be with no record at
            // all, hence the same line as in the version test.
            EXPECT_EQ(log, QStringList{"[Backend] calibration skipped (noGpuPath)"});
        }
    }
    // Checked after the loop because the console list is not cleared per row. The wrongly typed
    // record is treated as empty, and this line is the only place where the reason shows.
    EXPECT_TRUE(console.contains("[Calibration] cache read failed (treated as empty): \"exit_code\" has the wrong type"));
}

TEST_F(CalibrationTest, ACachedResultCarriesTheStoredFieldsAndItsTextForm)
{
    // Leaves out driver_version and summary on purpose: the text form must show null for the first
    // and the default sentence for the second. No elapsed time is stored either, which gives the
    // dash.
    store({{"app_version", kApp}, {"coach_version", "1.9.0"}, {"verdict", "cpu"}, {"exit_code", 3},
           {"gpu_name", "Arc A770"}, {"voice_on_gpu", false}});
    const auto result = calibration.cache().lookup(kApp, "1.9.0");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toString(), "CalibrationResult(verdict: cpu, exit: 3, gpu: Arc A770, driver: null, elapsed: -, "
                                  "voiceOnGpu: false, fromCache: true, summary: Hardware check complete.)");
}

// Output may hold several provider lines, and the last one describes the current state. The name
// is returned as printed, but only the full CUDAExecutionProvider form counts as a graphics
// processor here; a bare "cuda" does not.
TEST_F(CalibrationTest, TheProviderLineReadsTheLastMatchAndOnlyGpuProvidersCount)
{
    struct Row {
        const char *name;
        QString text;
        std::optional<QString> provider;
        bool gpu;
    };
    const QString cpuLine = "[KOKORO] ONNX session active provider: CPUExecutionProvider\n";
    const QString cudaLine = "[KOKORO] ONNX session active provider: CUDAExecutionProvider\n";
    const Row rows[] = {
        {"no provider line", "[KOKORO] warming up\n", std::nullopt, false},
        {"CPU then CUDA: the last counts", cpuLine + cudaLine, "CUDAExecutionProvider", true},
        {"CUDA then CPU: the last counts", cudaLine + cpuLine, "CPUExecutionProvider", false},
        {"a name without the suffix", "[KOKORO] ONNX session active provider: cuda\n", "cuda", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto provider = CoachCalibrationStep::runtimeTtsProviderIn(row.text);
        EXPECT_EQ(provider, row.provider);
        // The && keeps the optional from being dereferenced when no line matched, so that row
        // compares false with false.
        EXPECT_EQ(provider && CoachCalibrationStep::isGpuTtsProvider(*provider), row.gpu);
    }
}

// "Once per process" is held by the step object: the second provider line goes to the same
// instance and must be ignored.
TEST_F(CalibrationTest, AGpuProviderLineReconcilesAContradictingRecordOncePerProcess)
{
    const QString cpuLine = "[KOKORO] ONNX session active provider: CPUExecutionProvider\n";
    const QString gpuLine = "[KOKORO] ONNX session active provider: CUDAExecutionProvider\n";
    const QJsonObject cpuVerdict{{"app_version", kApp}, {"coach_version", "1.9.0"}, {"verdict", "cpu"},
                                 {"voice_on_gpu", false}, {"stored_at_ms", double(nowMs())}};
    store(cpuVerdict);

    calibration.noteRuntimeTtsProvider(cpuLine); // the processor: nothing to reconcile
    EXPECT_EQ(stored(), cpuVerdict);

    calibration.noteRuntimeTtsProvider(gpuLine);
    // The marker keeps both versions but has no verdict, so a lookup for the same pair finds
    // nothing to reuse, while voice_reconciled records that the correction was already made.
    const QJsonObject marker{{"app_version", kApp}, {"coach_version", "1.9.0"}, {"voice_reconciled", true}};
    EXPECT_EQ(stored(), marker);
    EXPECT_EQ(log, QStringList{"[Backend] coach reports TTS on CUDAExecutionProvider, but the stored calibration said "
                               "voice stays on the CPU — dropped it; the next launch re-checks"});
    EXPECT_FALSE(calibration.cache().lookup(kApp, "1.9.0")); // the next launch decides afresh

    // A second line in the same process, even over a fresh contradicting record, changes nothing.
    store(cpuVerdict);
    // Comparing the write count as well as the content also catches a write that would put back an
    // identical record.
    const int writes = box.writeCount();
    calibration.noteRuntimeTtsProvider(gpuLine);
    EXPECT_EQ(box.writeCount(), writes);
    EXPECT_EQ(stored(), cpuVerdict);
    EXPECT_EQ(log.size(), 1);
}

TEST_F(CalibrationTest, OnlyARecordThatKeepsVoiceOnTheProcessorIsDropped)
{
    struct Row {
        const char *name;
        QJsonObject record;
        bool dropped;
    };
    const QJsonObject base{{"app_version", kApp}, {"coach_version", "1.9.0"}};
    // Adds fields to the version pair that the rows share, so a row shows just what decides its
    // outcome.
    auto with = [&](std::initializer_list<std::pair<QString, QJsonValue>> fields) {
        QJsonObject record = base;
        for (const auto &[key, value] : fields)
            record.insert(key, value);
        return record;
    };
    // The voice flag decides, not the verdict: a "gpu" verdict with voice_on_gpu false is dropped
    // too. With no flag, a summary saying the card is used for voice counts as voice on the
    // graphics processor. An "unknown" verdict makes no claim that could be contradicted.
    const Row rows[] = {
        {"cpu verdict, voice on the processor", with({{"verdict", "cpu"}, {"voice_on_gpu", false}}), true},
        {"gpu verdict, voice on the processor", with({{"verdict", "gpu"}, {"voice_on_gpu", false}}), true},
        {"gpu verdict, voice on the graphics processor", with({{"verdict", "gpu"}, {"voice_on_gpu", true}}), false},
        {"summary says used for voice, no flag",
         with({{"verdict", "gpu"}, {"summary", "RTX 3060 found and used for voice."}}), false},
        {"unknown verdict", with({{"verdict", "unknown"}, {"voice_on_gpu", false}}), false},
        {"already reconciled", with({{"voice_reconciled", true}}), false},
        {"not a map", QJsonObject(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // An empty object marks the row whose stored value is not a map; a plain string is stored
        // in its place, and the call must answer false for it.
        if (row.record.isEmpty())
            box.put(kKey, QStringLiteral("garbage"));
        else
            store(row.record);
        EXPECT_EQ(calibration.cache().dropIfVoiceContradicted(), row.dropped);
        if (!row.dropped && !row.record.isEmpty()) {
            EXPECT_EQ(stored(), row.record);
        }
    }

    // This record would be dropped if the box accepted the write. With writes failing the answer
    // must be false, since nothing was replaced, and the cause goes to the console.
    store(with({{"verdict", "cpu"}, {"voice_on_gpu", false}}));
    box.setFailWrites(true);
    EXPECT_FALSE(calibration.cache().dropIfVoiceContradicted());
    ASSERT_FALSE(console.isEmpty());
    EXPECT_TRUE(console.last().startsWith("[Calibration] cache reconcile failed: "));
}

} // namespace
