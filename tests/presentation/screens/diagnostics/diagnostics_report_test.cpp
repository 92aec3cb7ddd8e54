/*
 * Runs the diagnostics collector and checks the text it produces. Each test sets session facts,
 * game-integration facts, files in a temporary folder or the resolver's scripted answer, then
 * collects one report. `sources()` hands the collector callbacks that read the fixture's members,
 * so state has to be set before the collection starts. The report arrives asynchronously;
 * `linesOf` and `sectionOf` then cut it into lines and sections that can be compared exactly. Time
 * comes from a manual clock, so the lookup timeout can be checked to the millisecond.
 */
#include "manual_clock.h"
#include "presentation/screens/diagnostics/diagnostics_report.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A resolver whose answer the test scripts: an answer on the next turn, or none ever.
class ScriptedResolver final : public HostResolver {
public:
    void lookup(const QString &host, QObject *context, Done done) override
    {
        // Noted before the check for an answer, so a test can see which host was asked even when
        // the lookup stays silent.
        hosts << host;
        if (!answer)
            return;
        // The zero timer posts the answer to the event loop, so `done` does not run inside
        // `lookup`. With `context` as receiver, Qt drops the call if that object is destroyed
        // first. The answer is copied into the lambda, so changing `answer` later does not alter a
        // lookup under way.
        QTimer::singleShot(0, context, [done, lookup = *answer] { done(lookup); });
    }

    // The default, two addresses and no error, reads as reachable. An empty optional means
    // silence, which is different from a lookup that answers with zero addresses.
    std::optional<HostLookup> answer = HostLookup{2, std::nullopt};
    QStringList hosts;
};

// Sets just the four fields that the recent-matches section prints.
MatchEndModel diagnosticsMatch(const QString &id, qint64 hero, const QString &result, const QString &date)
{
    MatchEndModel match;
    match.matchId = id;
    match.heroId = hero;
    match.result = result;
    match.date = date;
    return match;
}

QStringList linesOf(const QString &report)
{
    EXPECT_TRUE(report.endsWith(QLatin1Char('\n'))) << "every line ends with a line feed";
    // Text ending in a line feed splits into one extra empty piece: "a\nb\n" gives "a", "b" and
    // "". Dropping that last piece leaves real blank lines in the list, so they count in
    // comparisons. Even an empty report splits into one piece, so `removeLast` has something to
    // remove.
    QStringList lines = report.split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

// The lines from the one that equals `first` up to (not including) the next heading.
QStringList sectionOf(const QStringList &lines, const QString &first)
{
    const qsizetype start = lines.indexOf(first);
    // A missing heading gives an empty list, so a comparison with the expected section fails and
    // shows the difference.
    if (start < 0)
        return {};
    QStringList section;
    for (qsizetype i = start; i < lines.size(); ++i) {
        // A heading is an unindented line that ends in a colon. Advice titles such as "❌ Backend
        // not ready:" end in a colon too, so their two markers are excluded and they stay inside
        // the troubleshooting section. `i > start` keeps the opening heading from ending its own
        // section.
        if (i > start && lines.at(i).endsWith(QLatin1Char(':')) && !lines.at(i).startsWith(QLatin1Char(' ')) &&
            !lines.at(i).startsWith(QStringLiteral("❌")) && !lines.at(i).startsWith(QStringLiteral("ℹ️")))
            break;
        section << lines.at(i);
    }
    return section;
}

// Reports collected from a temporary application-support folder, a scripted resolver and the
// manual clock, with a signed-in, ready coach unless a test says otherwise.
class DiagnosticsReportTest : public ::testing::Test {
protected:
    DiagnosticsReportTest() : clockOverride(clock)
    {
        session.steamId = QStringLiteral("76561198000000001");
        session.hasToken = true;
        session.backendReady = true;
        session.playerConfigured = true;
        session.recentMatches = {diagnosticsMatch("8100", 1, "Win", "2026-12-18")};
    }

    // The callbacks capture the fixture and read its members when called, while the host, resolver
    // and clock are fixed when the struct is built. The collector must therefore not outlive the
    // fixture.
    DiagnosticsSources sources()
    {
        DiagnosticsSources from;
        from.session = [this] { return session; };
        from.gsi = [this] { return gsi; };
        from.applicationSupport = [this] { return support.path(); };
        from.webhookPort = [this] { return port; };
        from.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        from.apiHost = QStringLiteral("api.example.test");
        from.resolver = resolver;
        // Hero 1 has a name and other ids have none, which makes the report fall back to the
        // number.
        from.heroName = [](qint64 id) -> std::optional<QString> {
            if (id == 1)
                return QStringLiteral("Anti-Mage");
            return std::nullopt;
        };
        from.clock = &clock;
        return from;
    }

    // The collector stays on this stack frame during the wait, because destroying it would drop
    // the callback. If no report comes in time, the expectation fails and an empty string is
    // returned, so the calling test still runs on.
    QString collect()
    {
        DiagnosticsCollector collector(sources());
        std::optional<QString> report;
        collector.collect([&report](const QString &text) { report = text; });
        EXPECT_TRUE(waitUntil([&] { return report.has_value(); }));
        return report.value_or(QString());
    }

    // A coach bundle with its executable at `relative` and `internalFiles` files beside it.
    void installCoach(const QString &relative, int internalFiles)
    {
        // This is 1,572,864 bytes, one and a half times 1024 * 1024, which the report must show as
        // 1.50 MB.
        support.write(QStringLiteral("kestrevan_backend/") + relative, QByteArray(3 * 1024 * 1024 / 2, 'x'));
        // For a bare file name `path()` gives ".", so `_internal` then lands directly in the
        // bundle folder.
        const QString folder = QFileInfo(relative).path();
        for (int i = 0; i < internalFiles; ++i) {
            // The files sit one level down in `sub`, so the expected count is reached only when
            // subfolders are walked. With `internalFiles` at 0 nothing is written and no
            // `_internal` folder exists.
            support.write(QStringLiteral("kestrevan_backend/%1/_internal/sub/f%2").arg(folder).arg(i), "y");
        }
    }

    // Declared before `clockOverride`, which receives it in the constructor. Members are destroyed
    // in reverse order, so the clock also outlives the override.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    TempDir support;
    std::shared_ptr<ScriptedResolver> resolver = std::make_shared<ScriptedResolver>();
    DiagnosticsSessionFacts session;
    DiagnosticsGsiFacts gsi;
    int port = 18100;
};

// Fixes the whole report for a machine with nothing to advise, including the order of sections and
// the blank lines. A line added to the report has to be added here as well.
TEST_F(DiagnosticsReportTest, AConfiguredMachineReadsLineByLine)
{
    TempDir game;
    // Three lines are expected as "Config Lines: 4", because the empty piece after the last line
    // feed is counted.
    const QString config = game.write(QStringLiteral("cfg/gamestate_integration_kestrevan.cfg"), "a\nb\nc\n");
    gsi.configured = true;
    gsi.installPath = game.path();
    gsi.configPath = config;
    gsi.setupDate = QStringLiteral("2026-12-01T10:00:00");
    installCoach(QStringLiteral("kestrevan-coach-linux/Kestrevan Coach/Kestrevan Coach"), 3);
    session.currentMatchId = QStringLiteral("8200");
    session.sessionMatchCount = 1;
    session.hasSessionAnalytics = true;

    const QString rule(35, QChar(0x2550));
    const QStringList expected = {
        rule,
        "KESTREVAN DIAGNOSTICS",
        rule,
        "",
        "📱 SYSTEM INFO:",
        "Platform: linux",
        "OS Version: Debian GNU/Linux 12 (bookworm)",
        "Steam ID: 76561198000000001",
        "Auth Token: ✅ Present",
        "",
        "",
        "📍 GSI CONFIGURATION:",
        "GSI Configured: ✅ Yes",
        "Dota 2 Path: " + game.path(),
        "Config File: " + config,
        "Setup Date: 2026-12-01T10:00:00",
        "Dota Directory Exists: ✅ Yes",
        "Config File Exists: ✅ Yes",
        "Config Lines: 4",
        "",
        "🔧 BACKEND STATUS:",
        "Backend Ready: ✅ Yes",
        "Player Configured: ✅ Yes",
        "Current Match ID: 8200",
        "",
        "📁 BINARY:",
        "Location: " + support.path() + "/kestrevan_backend",
        "Executable: ✅ Present",
        "Size: 1.50 MB",
        "_internal folder: ✅ Present",
        "_internal files: 3",
        "",
        "🎮 SESSION INFO:",
        "Match History Count: 1",
        "Has Session Analytics: ✅ Yes",
        "Session Matches: 1",
        "",
        "🌐 WEBHOOK SERVER:",
        "Port: 18100",
        "Expected URL: http://localhost:18100",
        "",
        "🌍 NETWORK:",
        "API Reachable: ✅ Yes",
        "",
        "📊 RECENT MATCHES:",
        "  1. Match 8100",
        "     Hero: Anti-Mage",
        "     Result: Win",
        "     Date: 2026-12-18",
        "",
        "💡 TROUBLESHOOTING:",
    };
    EXPECT_EQ(linesOf(collect()), expected);
    // One collection makes exactly one lookup, for the configured host.
    EXPECT_EQ(resolver->hosts, QStringList{"api.example.test"});
}

TEST_F(DiagnosticsReportTest, SignedOutShowsNoIdAMissingTokenAndThePlayerAdvice)
{
    // With the executable and its `_internal` folder in place, the advice is limited to the
    // backend, the player and the matches, so the section can be compared in full.
    installCoach(QStringLiteral("Kestrevan Coach"), 1);
    // Replaces the constructor's values with defaults: no id, no token, nothing ready and no
    // matches.
    session = {};
    const QStringList lines = linesOf(collect());
    EXPECT_TRUE(lines.contains(QStringLiteral("Steam ID: ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Auth Token: ❌ Missing")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Current Match ID: None")));
    EXPECT_EQ(sectionOf(lines, QStringLiteral("💡 TROUBLESHOOTING:")),
              (QStringList{"💡 TROUBLESHOOTING:", "❌ Backend not ready:", "   1. Close Dota 2", "   2. Restart Kestrevan",
                           "   3. Click \"Launch Game\"", "", "❌ Player not configured:",
                           "   1. Make sure you're signed in", "   2. Try launching game again", "",
                           "ℹ️ No matches recorded yet:", "   1. Launch game from Kestrevan", "   2. Play a full match",
                           "   3. Return to Kestrevan after match ends", ""}));
    // Without matches the section is left out together with its heading.
    EXPECT_FALSE(lines.contains(QStringLiteral("📊 RECENT MATCHES:")));
}

TEST_F(DiagnosticsReportTest, AFreshInstallMissesTheExecutableAndCreatesNothing)
{
    const QStringList lines = linesOf(collect());
    // The size and the `_internal` lines appear only once an executable is found, so the section
    // stops after "Missing".
    EXPECT_EQ(sectionOf(lines, QStringLiteral("📁 BINARY:")),
              (QStringList{"📁 BINARY:", "Location: " + support.path() + "/kestrevan_backend", "Executable: ❌ Missing",
                           ""}));
    const QStringList advice = sectionOf(lines, QStringLiteral("💡 TROUBLESHOOTING:"));
    // An assertion rather than an expectation, because `at(1)` below needs two entries.
    ASSERT_GE(advice.size(), 2);
    EXPECT_EQ(advice.at(1), QStringLiteral("❌ Binary not extracted yet:"));
    EXPECT_TRUE(advice.contains(QStringLiteral("   1. Restart the app — extraction runs on first launch")));
    // Looking for the executable must not create its folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(support.filePath(QStringLiteral("kestrevan_backend"))));
}

TEST_F(DiagnosticsReportTest, TheExecutableIsFoundAnywhereWhateverItsCase)
{
    struct Row {
        const char *relative;
        int internalFiles;
        bool internal;
    };
    // The first row varies the case of the file name and has two internal files. The second puts
    // the executable under unrelated folders without `_internal`, so it must be found while the
    // missing folder still brings its own advice.
    const QList<Row> rows = {
        {"kestrevan-coach-linux/Kestrevan Coach/KESTREVAN coach", 2, true},
        {"deep/er/kestrevan coach", 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.relative);
        // The rows share one temporary folder. Without this removal the second row could find the
        // first row's executable and its `_internal` folder.
        QDir(support.filePath(QStringLiteral("kestrevan_backend"))).removeRecursively();
        installCoach(QString::fromUtf8(row.relative), row.internalFiles);
        const QStringList lines = linesOf(collect());
        EXPECT_TRUE(lines.contains(QStringLiteral("Executable: ✅ Present")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Size: 1.50 MB")));
        EXPECT_EQ(lines.contains(QStringLiteral("_internal folder: ✅ Present")), row.internal);
        EXPECT_EQ(lines.contains(QStringLiteral("_internal files: 2")), row.internal);
        EXPECT_EQ(lines.contains(QStringLiteral("❌ _internal folder missing:")), !row.internal);
        EXPECT_FALSE(lines.contains(QStringLiteral("❌ Binary not extracted yet:")));
    }
}

TEST_F(DiagnosticsReportTest, AnUnconfiguredGameShowsOnlyThatSetUpIsNeeded)
{
    // The store says configured only while the file exists: a deleted file reads as not configured.
    gsi.configured = false;
    // The paths stay filled in on purpose: the flag alone decides, so neither of them may show up
    // in the section.
    gsi.installPath = QStringLiteral("/games/dota");
    gsi.configPath = QStringLiteral("/games/dota/gone.cfg");
    const QStringList lines = linesOf(collect());
    EXPECT_EQ(sectionOf(lines, QStringLiteral("📍 GSI CONFIGURATION:")),
              (QStringList{"📍 GSI CONFIGURATION:", "GSI Configured: ❌ No", "Status: Setup required", ""}));
}

TEST_F(DiagnosticsReportTest, AnUnreadableConfigFileGivesItsErrorAndTheReportGoesOn)
{
    // A folder where the file should be: it exists, yet cannot be read as text, whoever runs this.
    TempDir game;
    game.write(QStringLiteral("gamestate.cfg/inside"), "x");
    gsi.configured = true;
    gsi.configPath = game.filePath(QStringLiteral("gamestate.cfg"));
    const QStringList lines = linesOf(collect());
    const QStringList gsiLines = sectionOf(lines, QStringLiteral("📍 GSI CONFIGURATION:"));
    // The fixed size guards the indexed reads below. The read error directly follows the line
    // saying that the file exists.
    ASSERT_EQ(gsiLines.size(), 7) << gsiLines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(gsiLines.at(4), QStringLiteral("Config File Exists: ✅ Yes"));
    EXPECT_TRUE(gsiLines.at(5).startsWith(QStringLiteral("Config Read Error: "))) << gsiLines.at(5).toStdString();
    // The prefix alone is not enough; a reason has to follow it.
    EXPECT_GT(gsiLines.at(5).size(), QStringLiteral("Config Read Error: ").size());
    EXPECT_TRUE(lines.contains(QStringLiteral("🔧 BACKEND STATUS:")));
}

TEST_F(DiagnosticsReportTest, OnlyTheNewestThreeMatchesAreListedWithTheHeroIdWhenItHasNoName)
{
    // Four matches against a limit of three, newest first, so match 1 must be missing. Hero 999
    // has no name and is printed as its number.
    session.recentMatches = {diagnosticsMatch("4", 999, "Loss", "d4"), diagnosticsMatch("3", 1, "Win", "d3"),
                             diagnosticsMatch("2", 1, "Win", "d2"), diagnosticsMatch("1", 1, "Win", "d1")};
    const QStringList lines = linesOf(collect());
    EXPECT_EQ(sectionOf(lines, QStringLiteral("📊 RECENT MATCHES:")),
              (QStringList{"📊 RECENT MATCHES:", "  1. Match 4", "     Hero: 999", "     Result: Loss", "     Date: d4",
                           "  2. Match 3", "     Hero: Anti-Mage", "     Result: Win", "     Date: d3", "  3. Match 2",
                           "     Hero: Anti-Mage", "     Result: Win", "     Date: d2", ""}));
    // The count covers the whole history, not just the three matches listed.
    EXPECT_TRUE(lines.contains(QStringLiteral("Match History Count: 4")));
}

TEST_F(DiagnosticsReportTest, TheNetworkLineFollowsTheLookup)
{
    struct Row {
        const char *label;
        std::optional<HostLookup> answer;
        QString line;
    };
    // A lookup can end without an error and still bring no address; that reads as a plain "No".
    // When there is an error, its text follows in brackets.
    const QList<Row> rows = {
        {"addresses", HostLookup{1, std::nullopt}, "API Reachable: ✅ Yes"},
        {"no address", HostLookup{0, std::nullopt}, "API Reachable: ❌ No"},
        {"an error", HostLookup{0, QStringLiteral("Host not found")}, "API Reachable: ❌ No (Host not found)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        resolver->answer = row.answer;
        EXPECT_TRUE(linesOf(collect()).contains(row.line));
    }
}

TEST_F(DiagnosticsReportTest, ALookupThatNeverAnswersEndsAsATimeoutAtFiveSeconds)
{
    // With no answer scripted, the collector's own timeout is the one way left for the lookup to
    // end.
    resolver->answer.reset();
    DiagnosticsCollector collector(sources());
    std::optional<QString> report;
    collector.collect([&report](const QString &text) { report = text; });
    // The disk checks end on their worker meanwhile; the lookup alone holds the report.
    waitUntil([] { return false; }, 300ms);
    // At 4999 ms the report must still be held back, even after pending events have run. One more
    // millisecond reaches the limit of five seconds.
    clock.advance(4999ms);
    drainEvents();
    EXPECT_FALSE(report.has_value());
    clock.advance(1ms);
    // The clock reaches the limit at once, but the test allows the finished report time to arrive
    // instead of checking immediately.
    ASSERT_TRUE(waitUntil([&] { return report.has_value(); }));
    EXPECT_TRUE(linesOf(*report).contains(QStringLiteral("API Reachable: ❌ No (timeout)")));
}

TEST_F(DiagnosticsReportTest, ThePortIsTheOneTheWebhookServerBound)
{
    // Differs from the fixture's 18100, so both the port line and the URL must follow the
    // callback.
    port = 18101;
    const QStringList lines = linesOf(collect());
    EXPECT_EQ(sectionOf(lines, QStringLiteral("🌐 WEBHOOK SERVER:")),
              (QStringList{"🌐 WEBHOOK SERVER:", "Port: 18101", "Expected URL: http://localhost:18101", ""}));
}

TEST_F(DiagnosticsReportTest, ACollectorGoneBeforeTheEndCallsNothing)
{
    bool called = false;
    {
        // The inner scope destroys the collector while the resolver's answer is still to come.
        // `called` lives outside it, so a late callback would be noticed instead of writing to a
        // dead variable.
        DiagnosticsCollector collector(sources());
        collector.collect([&called](const QString &) { called = true; });
    }
    waitUntil([] { return false; }, 300ms);
    // Ten seconds also passes the five-second timeout, so neither the answer nor the timeout may
    // call back.
    clock.advance(10s);
    drainEvents();
    EXPECT_FALSE(called);
}

} // namespace
