#include "core/errors/file_system_exception.h"
#include "core/services/storage_lock.h"
#include "core/startup/startup_reporter.h"
#include "core/startup/startup_sequence.h"

#include "fake_services.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cerrno>

using namespace std::chrono_literals;

namespace kestrevan {
namespace {

class RecordingReporter final : public StartupReporter {
public:
    struct Report {
        QString text; // the exception's text or the warning's message
        QMap<QString, QString> tags;
        bool warning = false;
    };
    void reportException(const StartupError &error, const QMap<QString, QString> &tags) override
    {
        reports.append({error.text, tags, false});
    }
    void reportWarning(const QString &message, const QMap<QString, QString> &tags) override
    {
        reports.append({message, tags, true});
    }
    void setScopeTag(const QString &key, const QString &value) override { scopeTags.insert(key, value); }

    QList<Report> reports;
    QMap<QString, QString> scopeTags;
};

AsyncJob succeeds(QStringList &trace, const QString &name)
{
    return [&trace, name](JobDone done) {
        trace.append(name);
        done(std::nullopt);
    };
}

AsyncJob fails(const QString &text)
{
    return [text](JobDone done) { done(StartupError{text, QStringLiteral("stack")}); };
}

// A job that answers only when the test says so.
struct PendingJob {
    JobDone done;
    int started = 0;
    AsyncJob job()
    {
        return [this](JobDone d) {
            ++started;
            done = std::move(d);
        };
    }
};

std::function<void()> throws(const QString &text)
{
    return [text] { throw std::runtime_error(text.toStdString()); };
}

const QStringList kJobNames{"HeroIconHelper", "FacetIconHelper",     "RoleIconHelper", "RankIconHelper",
                            "KeyItemHelper",  "CoachUpdaterService", "UpdateService",  "BinaryUpdateService"};
const QStringList kAllMarks{"main_start", "storage_ready", "sentry_ready", "services_ready", "auth_restored", "run_app"};

// Every step succeeds and records itself, until a test breaks one.
struct Harness {
    Harness()
    {
        auto step = [this](const QString &name) { return [this, name] { trace.append(name); }; };
        steps.initClientIdentity = step("identity");
        steps.unregisterHotkeys = succeeds(trace, "hotkeys");
        steps.installErrorHooks = step("hooks");
        steps.capImageCache = step("imageCache");
        steps.loadEnvAsset = step("env");
        steps.loadTourCopy = succeeds(trace, "tour");
        steps.migrateLegacyData = succeeds(trace, "migration");
        steps.openStore = step("store");
        steps.showStorageLocked = [this](const QString &lock) { trace.append("locked:" + lock); };
        steps.initTelemetry = step("telemetry");
        steps.startErrorReporting = step("errorReports");
        steps.startCoachFailureRelay = step("relay");
        steps.startBootForensics = step("forensics");
        steps.initRestartLoopGuard = succeeds(trace, "guard");
        steps.recordLaunch = step("recordLaunch");
        steps.isLoopDetected = [] { return false; };
        steps.handleBadPatch = succeeds(trace, "badPatch");
        steps.setCoachUpdaterCallbacks = step("coachCallbacks");
        for (const QString &name : kJobNames)
            steps.jobs.append({name, succeeds(trace, "job:" + name)});
        steps.wireCoachVersion = step("coachVersion");
        steps.initAnalytics = succeeds(trace, "analytics");
        steps.restoreSession = succeeds(trace, "restore");
        steps.restoreStepLabel = [this] { return label; };
        steps.applyZoom = step("zoom");
        steps.showMainWindow = succeeds(trace, "window");
        steps.readPatchMetadata = [this](auto answer) {
            trace.append("patchMetadata");
            answer(metadata, metadataError);
        };
        steps.listenForPatchReady = [this](std::function<void()> onReady) {
            trace.append("patchListener");
            patchReady = std::move(onReady);
        };
        steps.scheduleLoopGuardTimers = step("guardTimers");
        steps.runApp = step("runApp");
    }

    StartupSequence &start()
    {
        sequence = std::make_unique<StartupSequence>(
            steps,
            StartupSequence::Dependencies{perf, reporter,
                                          [this](const QString &error, const QString &) { logged.append(error); },
                                          [this](const QString &line) { lines.append(line); }, &clock});
        sequence->run([this](StartupSequence::Outcome outcome) { outcomes.append(outcome); });
        return *sequence;
    }

    bool printed(const QString &prefix) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }

    test::ManualClock clock;
    test::RecordingPerfRecorder perf;
    RecordingReporter reporter;
    StartupSteps steps;
    QStringList trace;
    QStringList lines;
    QStringList logged;
    QList<StartupSequence::Outcome> outcomes;
    std::optional<QString> label;
    std::optional<QVariantMap> metadata = QVariantMap{};
    std::optional<StartupError> metadataError;
    std::function<void()> patchReady;
    std::unique_ptr<StartupSequence> sequence;
};

class StartupSequenceTest : public ::testing::Test, public Harness {};

TEST_F(StartupSequenceTest, RunsEveryStepInOrderAndMarksEachStage)
{
    start();
    ASSERT_EQ(outcomes, QList{StartupSequence::Outcome::Completed});
    QStringList expected{"identity", "hotkeys", "hooks", "imageCache", "env", "tour", "migration", "store",
                         "telemetry", "errorReports", "relay", "forensics", "guard", "recordLaunch",
                         "coachCallbacks"};
    for (const QString &name : kJobNames)
        expected.append("job:" + name);
    expected << "coachVersion" << "analytics" << "restore" << "zoom" << "window" << "patchMetadata"
             << "patchListener" << "guardTimers" << "runApp";
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(perf.marks, kAllMarks);
    EXPECT_TRUE(reporter.reports.isEmpty());
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(StartupSequenceTest, AJobThatNeverAnswersHoldsStartUpForExactlyItsBudget)
{
    PendingJob stuck;
    steps.jobs[3].second = stuck.job(); // RankIconHelper
    start();

    EXPECT_EQ(stuck.started, 1);
    for (const QString &name : kJobNames) {
        if (name != "RankIconHelper") {
            EXPECT_TRUE(trace.contains("job:" + name)) << name.toStdString();
        }
    }
    clock.advance(29'999ms);
    EXPECT_TRUE(outcomes.isEmpty());
    EXPECT_FALSE(perf.marks.contains("services_ready"));
    EXPECT_FALSE(trace.contains("analytics"));

    clock.advance(1ms);
    EXPECT_EQ(outcomes, QList{StartupSequence::Outcome::Completed});
    EXPECT_EQ(perf.marks, kAllMarks);
    EXPECT_TRUE(lines.contains(
        "[main] RankIconHelper init failed (degraded): TimeoutException after 30s: Future not completed"))
        << lines.join('\n').toStdString();
    ASSERT_EQ(reporter.reports.size(), 1);
    EXPECT_EQ(reporter.reports[0].tags, (QMap<QString, QString>{{"startup_init_failure", "RankIconHelper"}}));
    EXPECT_EQ(logged.size(), 1);

    // The job is not cancelled: its late answer changes nothing.
    stuck.done(std::nullopt);
    EXPECT_EQ(perf.marks, kAllMarks);
    EXPECT_EQ(reporter.reports.size(), 1);
}

TEST_F(StartupSequenceTest, GuardedFailuresFollowTheirRowOfTheTable)
{
    struct Row {
        const char *what;
        std::function<void(StartupSteps &)> breakStep;
        QString line;
        bool logs;
        std::optional<QString> tag;
    };
    const QList<Row> rows{
        {"env", [](auto &s) { s.loadEnvAsset = throws("no asset"); },
         "[main] .env not loaded (expected in shipped builds): no asset", true, {}},
        {"tour", [](auto &s) { s.loadTourCopy = fails("bad copy"); },
         "[main] tour_copy_data load failed (tour disabled): bad copy", true, {}},
        {"telemetry", [](auto &s) { s.initTelemetry = throws("unreadable"); },
         "[main] TelemetryService init failed (consent defaults off): unreadable", true, {}},
        {"relay", [](auto &s) { s.startCoachFailureRelay = throws("spool"); },
         "[main] coach failure relay skipped: spool", false, {}},
        {"forensics", [](auto &s) { s.startBootForensics = throws("boot"); },
         "[main] boot forensics skipped: boot", false, {}},
        {"guard init", [](auto &s) { s.initRestartLoopGuard = fails("box"); },
         "[main] RestartLoopGuard init failed (loop detection disabled): box", true, "RestartLoopGuard"},
        {"guard launch", [](auto &s) { s.recordLaunch = throws("write"); },
         "[main] RestartLoopGuard init failed (loop detection disabled): write", true, "RestartLoopGuard"},
        {"job", [](auto &s) { s.jobs[0].second = fails("bad json"); },
         "[main] HeroIconHelper init failed (degraded): bad json", true, "HeroIconHelper"},
        {"job throws", [](auto &s) { s.jobs[7].second = [](JobDone) { throw std::runtime_error("boom"); }; },
         "[main] BinaryUpdateService init failed (degraded): boom", true, "BinaryUpdateService"},
        {"analytics", [](auto &s) { s.initAnalytics = fails("refused"); },
         "[main] AnalyticsService init failed (analytics off): refused", true, "AnalyticsService"},
        {"restore", [](auto &s) { s.restoreSession = fails("keychain"); },
         "[main] restoreManualSession failed: keychain", true, "restoreManualSession"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Harness fresh;
        row.breakStep(fresh.steps);
        fresh.start();
        EXPECT_EQ(fresh.outcomes, QList{StartupSequence::Outcome::Completed});
        EXPECT_TRUE(fresh.lines.contains(row.line)) << fresh.lines.join('\n').toStdString();
        EXPECT_EQ(fresh.logged.size(), row.logs ? 1 : 0);
        if (row.tag) {
            ASSERT_EQ(fresh.reporter.reports.size(), 1);
            EXPECT_FALSE(fresh.reporter.reports[0].warning);
            EXPECT_EQ(fresh.reporter.reports[0].tags.value("startup_init_failure"), *row.tag);
        } else {
            EXPECT_TRUE(fresh.reporter.reports.isEmpty());
        }
        EXPECT_EQ(fresh.perf.marks, kAllMarks);
    }
}

TEST_F(StartupSequenceTest, AnalyticsPastItsBudgetIsReportedAndStartUpGoesOn)
{
    PendingJob analytics;
    steps.initAnalytics = analytics.job();
    start();
    clock.advance(29'999ms);
    EXPECT_FALSE(trace.contains("restore"));
    clock.advance(1ms);
    EXPECT_TRUE(lines.contains(
        "[main] AnalyticsService init failed (analytics off): TimeoutException after 30s: Future not completed"));
    ASSERT_EQ(reporter.reports.size(), 1);
    EXPECT_EQ(reporter.reports[0].tags, (QMap<QString, QString>{{"startup_init_failure", "AnalyticsService"}}));
    EXPECT_EQ(outcomes, QList{StartupSequence::Outcome::Completed});
}

TEST_F(StartupSequenceTest, ARestorePastItsBudgetNamesTheStepItWasAt)
{
    struct Row {
        std::optional<QString> label;
        QString expected;
    };
    for (const Row &row : {Row{QStringLiteral("signup_check"), QStringLiteral("signup_check")},
                           Row{std::nullopt, QStringLiteral("unknown")}}) {
        SCOPED_TRACE(row.expected.toStdString());
        Harness fresh;
        PendingJob restore;
        fresh.steps.restoreSession = restore.job();
        fresh.label = row.label;
        fresh.start();
        fresh.clock.advance(44'999ms);
        EXPECT_FALSE(fresh.perf.marks.contains("auth_restored"));
        fresh.clock.advance(1ms);
        EXPECT_TRUE(fresh.lines.contains("[main] restoreManualSession exceeded its 45s budget at step=" +
                                         row.expected + ": TimeoutException after 45s: Future not completed"))
            << fresh.lines.join('\n').toStdString();
        EXPECT_EQ(fresh.logged.size(), 1);
        ASSERT_EQ(fresh.reporter.reports.size(), 1);
        const auto &report = fresh.reporter.reports[0];
        EXPECT_TRUE(report.warning);
        EXPECT_EQ(report.text, "restoreManualSession exceeded 45s (step: " + row.expected + ")");
        EXPECT_EQ(report.tags, (QMap<QString, QString>{{"startup_init_failure", "restoreManualSession"},
                                                       {"restore_step", row.expected}}));
        EXPECT_EQ(fresh.outcomes, QList{StartupSequence::Outcome::Completed});
        // The restore goes on; when it ends, nothing of start-up runs twice.
        restore.done(std::nullopt);
        EXPECT_EQ(fresh.perf.marks, kAllMarks);
    }
}

TEST_F(StartupSequenceTest, AFailingRestartLoopGuardIsReportedAndTheSequenceGoesOn)
{
    steps.isLoopDetected = [] { return true; };
    steps.handleBadPatch = fails("report failed");
    start();
    EXPECT_TRUE(lines.contains("[main] RestartLoopGuard init failed (loop detection disabled): report failed"));
    ASSERT_EQ(reporter.reports.size(), 1);
    EXPECT_EQ(reporter.reports[0].tags.value("startup_init_failure"), "RestartLoopGuard");
    EXPECT_TRUE(trace.contains("job:HeroIconHelper"));
    EXPECT_EQ(outcomes, QList{StartupSequence::Outcome::Completed});
}

TEST_F(StartupSequenceTest, ADetectedLoopIsHandledBeforeTheJobs)
{
    steps.isLoopDetected = [] { return true; };
    start();
    const auto badPatch = trace.indexOf("badPatch");
    ASSERT_GE(badPatch, 0);
    EXPECT_LT(trace.indexOf("recordLaunch"), badPatch);
    EXPECT_LT(badPatch, trace.indexOf("coachCallbacks"));
}

TEST_F(StartupSequenceTest, WhenAnotherCopyHoldsTheLockOnlyTheLockedViewRuns)
{
    steps.openStore = [] {
        throw StorageLockException(QStringLiteral("kestrevan.lock"), 1,
                                   FileSystemException(QStringLiteral("lock"), QStringLiteral("/x"), EWOULDBLOCK));
    };
    start();
    EXPECT_EQ(outcomes, QList{StartupSequence::Outcome::StorageLocked});
    EXPECT_EQ(trace.last(), "locked:kestrevan.lock");
    for (const char *never : {"telemetry", "errorReports", "coachCallbacks", "job:HeroIconHelper", "restore",
                              "window", "runApp", "patchListener"})
        EXPECT_FALSE(trace.contains(never)) << never;
    EXPECT_EQ(perf.marks, QStringList{"main_start"});
    EXPECT_TRUE(printed(QStringLiteral("[main] StorageLockException — StorageLockException(box=kestrevan.lock, "
                                       "attempts=1, errno=%1)")
                            .arg(EWOULDBLOCK)))
        << lines.join('\n').toStdString();
}

TEST_F(StartupSequenceTest, AnUnguardedStepEndsMainAndIsLogged)
{
    struct Row {
        const char *what;
        std::function<void(StartupSteps &)> breakStep;
        const char *lastStep;
    };
    const QList<Row> rows{
        {"hotkeys", [](auto &s) { s.unregisterHotkeys = fails("xcb"); }, "identity"},
        {"store", [](auto &s) { s.openStore = throws("disk"); }, "migration"},
        {"error reports", [](auto &s) { s.startErrorReporting = throws("sdk"); }, "telemetry"},
        {"window", [](auto &s) { s.showMainWindow = fails("wm"); }, "zoom"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Harness fresh;
        row.breakStep(fresh.steps);
        fresh.start();
        EXPECT_EQ(fresh.outcomes, QList{StartupSequence::Outcome::Aborted});
        EXPECT_EQ(fresh.trace.last(), row.lastStep);
        EXPECT_FALSE(fresh.trace.contains("runApp"));
        EXPECT_EQ(fresh.logged.size(), 1);
    }
}

TEST_F(StartupSequenceTest, PatchTagsNameThePatchOrTheBaseline)
{
    struct Row {
        QVariantMap metadata;
        QString patch;
        QString track;
    };
    const QList<Row> rows{
        {{}, "baseline", "stable"},
        {{{"patch_number", 3}, {"track", "beta"}}, "3", "beta"},
        {{{"patch_number", QVariant()}, {"track", "stable"}}, "baseline", "stable"},
        {{{"patch_number", "3"}}, "baseline", "stable"}, // not an integer
    };
    for (const Row &row : rows) {
        Harness fresh;
        fresh.metadata = row.metadata;
        fresh.start();
        EXPECT_EQ(fresh.reporter.scopeTags,
                  (QMap<QString, QString>{{"shorebird_patch_number", row.patch}, {"shorebird_track", row.track}}));
        EXPECT_TRUE(fresh.lines.contains("[Sentry] patch tags set — shorebird_patch_number=" + row.patch +
                                         ", shorebird_track=" + row.track));
    }
}

TEST_F(StartupSequenceTest, PatchTaggingFailsQuietlyAndRunsAgainWhenAPatchIsReady)
{
    metadataError = StartupError{QStringLiteral("client gone"), {}};
    start();
    EXPECT_TRUE(lines.contains("[Sentry] patch tagging failed (non-fatal): client gone"));
    EXPECT_TRUE(reporter.scopeTags.isEmpty());
    EXPECT_EQ(outcomes, QList{StartupSequence::Outcome::Completed});

    // The listener re-reads the patch once the code-push service is ready.
    metadataError.reset();
    ASSERT_TRUE(patchReady);
    metadata = QVariantMap{{"patch_number", 4}};
    patchReady();
    EXPECT_EQ(reporter.scopeTags.value("shorebird_patch_number"), "4");
}

TEST_F(StartupSequenceTest, AnErrorBuildingTheViewIsLoggedAndReported)
{
    steps.runApp = throws("view");
    start();
    EXPECT_EQ(logged, QStringList{"view"});
    ASSERT_EQ(reporter.reports.size(), 1);
    EXPECT_EQ(reporter.reports[0].text, "view");
    EXPECT_EQ(perf.marks, kAllMarks);
}

} // namespace
} // namespace kestrevan
