/*
 * Checks the rules that decide what the main layout shows, as plain functions called with values
 * and without a window. One turns coach readiness, the outcome of the status check and the current
 * path into a body, an optional redirect and whether the tabs show. The others derive from a
 * status, a path or an updater state whether the tour is due, the screen's name and tab, and the
 * progress label. The tests share only constants and a small builder, so their order doesn't
 * matter.
 */
#include "presentation/screens/main_layout/main_layout_gate.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::main_layout;

namespace {

const QString kProfile = QStringLiteral("/performance-profile");
const QString kNoData = QStringLiteral("/performance-profile-no-data");
const QString kSettings = QStringLiteral("/settings");

// No status is different from status 0: with a finished check it means a failed check if the error
// flag is set, and otherwise an answer that carried no status.
MainLayoutInputs inputs(bool ready, bool checked, std::optional<int> status, bool error = false)
{
    MainLayoutInputs in;
    in.isBackendReady = ready;
    in.hasChecked = checked;
    in.status = status;
    in.hasError = error;
    return in;
}

// An empty redirect means that the user stays on the current path. The extra data has no column,
// as it follows from the redirect.
struct GateRow {
    const char *name;
    MainLayoutInputs in;
    QString path;
    MainLayoutBody body;
    std::optional<QString> navigateTo;
    bool tabs;
};

TEST(MainLayoutGate, DecisionTable)
{
    using B = MainLayoutBody;
    // The rows show an order of precedence. Until the coach is ready and the check is done the
    // body is loading, even if the check failed; next comes the error, and only then the status.
    // Status 0 sends every other path to the no-data page, while 1, 14, 15 and 16 lead away from
    // it; status 3 or none stays put. A redirect keeps the loading body, so the wrong page doesn't
    // open in the meantime. Tabs need an open body off the no-data page, and status 3 goes without
    // them there too.
    const QList<GateRow> rows{
        {"nothing yet", inputs(false, false, std::nullopt), kProfile, B::loading, {}, false},
        {"coach ready, no answer yet", inputs(true, false, std::nullopt), kProfile, B::loading, {}, false},
        {"answer, coach not ready", inputs(false, true, 1), kProfile, B::loading, {}, false},
        {"coach not ready wins over a failed check", inputs(false, true, std::nullopt, true), kProfile, B::loading,
         {}, false},
        {"failed check", inputs(true, true, std::nullopt, true), kProfile, B::checkError, {}, false},
        {"failed check on the no-data page", inputs(true, true, std::nullopt, true), kNoData, B::checkError, {}, false},
        {"status 0 off the no-data page", inputs(true, true, 0), kProfile, B::loading, kNoData, false},
        {"status 0 on settings", inputs(true, true, 0), kSettings, B::loading, kNoData, false},
        {"status 0 on the no-data page", inputs(true, true, 0), kNoData, B::open, {}, false},
        {"status 1 on the no-data page", inputs(true, true, 1), kNoData, B::loading, kProfile, false},
        {"status 14 on the no-data page", inputs(true, true, 14), kNoData, B::loading, kProfile, false},
        {"status 15 on the no-data page", inputs(true, true, 15), kNoData, B::loading, kProfile, false},
        {"status 16 on the no-data page", inputs(true, true, 16), kNoData, B::loading, kProfile, false},
        {"status 1 on the profile", inputs(true, true, 1), kProfile, B::open, {}, true},
        {"status 14 on settings", inputs(true, true, 14), kSettings, B::open, {}, true},
        {"status 15 (private) keeps the tabs", inputs(true, true, 15), kProfile, B::open, {}, true},
        {"status 16 (no matches) keeps the tabs", inputs(true, true, 16), kProfile, B::open, {}, true},
        {"an answer without a status", inputs(true, true, std::nullopt), kProfile, B::open, {}, true},
        {"no status on the no-data page", inputs(true, true, std::nullopt), kNoData, B::open, {}, false},
        {"status 3 opens without tabs", inputs(true, true, 3), kProfile, B::open, {}, false},
        {"status 3 on the no-data page stays", inputs(true, true, 3), kNoData, B::open, {}, false},
    };
    for (const GateRow &row : rows) {
        SCOPED_TRACE(row.name);
        const MainLayoutDecision d = decide(row.in, row.path);
        EXPECT_EQ(d.body, row.body);
        EXPECT_EQ(d.navigateTo, row.navigateTo);
        EXPECT_EQ(d.tabsShown, row.tabs);
        // An empty redirect compares unequal to any path, so only the way to the no-data page
        // carries the flag. The way back to the profile must carry nothing.
        if (row.navigateTo == kNoData)
            EXPECT_EQ(d.extra, (QVariantMap{{"isNoData", true}}));
        else
            EXPECT_TRUE(d.extra.isEmpty());
    }
}

// Stricter than the rule for the tabs: 15 and 16 keep their tabs but get no tour.
TEST(MainLayoutGate, TheTourIsDueForNoStatusAndUnlockedProfilesOnly)
{
    EXPECT_TRUE(tourDue(std::nullopt));
    EXPECT_TRUE(tourDue(1));
    EXPECT_TRUE(tourDue(14));
    for (int status : {0, 3, 15, 16})
        EXPECT_FALSE(tourDue(status)) << status;
}

TEST(MainLayoutGate, ScreenNamesAndTabIndexes)
{
    // A path below a tab's own path keeps its name and tab, but a shared beginning isn't enough:
    // the no-data path starts like the profile path and still has no tab. A path without a name of
    // its own, such as the settings, is returned as it is, and -1 means that no tab is selected.
    const QList<std::tuple<QString, QString, int>> rows{
        {"/performance-profile", "Performance Profile", 0},
        {"/performance-profile/role/carry", "Performance Profile", 0},
        {"/performance-profile-no-data", "/performance-profile-no-data", -1},
        {"/game-analysis", "Game Analysis", 1},
        {"/goals", "Goal Setting", 2},
        {"/session", "session", -1},
        {"/postgame-game-analysis/8123456789", "pgaDetail", -1},
        {"/profile", "profile", -1},
        {"/settings", "/settings", -1},
        {"/settings/coach-callouts", "/settings/coach-callouts", -1},
    };
    for (const auto &[path, name, tab] : rows) {
        EXPECT_EQ(screenName(path), name) << path.toStdString();
        EXPECT_EQ(selectedTabIndex(path), tab) << path.toStdString();
    }
}

TEST(MainLayoutGate, CoachUpdaterLabels)
{
    using S = CoachUpdaterState;
    // Sizes appear only when the total is positive, so 0 and -1 both give the bare text. A
    // megabyte is 1024 * 1024 bytes: 12 of them plus 512 * 1024 bytes read as 12.5, while a single
    // byte rounds to 0.0.
    const QList<std::tuple<S, qint64, qint64, QString>> rows{
        {S::downloading, 0, 0, "Downloading Coach update…"},
        {S::downloading, 5, -1, "Downloading Coach update…"},
        {S::downloading, 1, 1, "Downloading Coach update (0.0 / 0.0 MB)"},
        {S::downloading, 12 * 1024 * 1024 + 512 * 1024, 250 * 1024 * 1024,
         "Downloading Coach update (12.5 / 250.0 MB)"},
        {S::verifying, 0, 0, "Verifying download…"},
        {S::extracting, 0, 0, "Extracting bundle…"},
        {S::smokeChecking, 0, 0, "Validating new Coach…"},
        {S::snapshottingSettings, 0, 0, "Saving settings…"},
        {S::stoppingOldCoach, 0, 0, "Stopping old Coach…"},
        {S::swappingBinaries, 0, 0, "Swapping binary…"},
        {S::startingNewCoach, 0, 0, "Starting new Coach (this can take a few minutes)…"},
        {S::applyingSettings, 0, 0, "Restoring settings…"},
        {S::readyToInstall, 0, 0, ""},
        {S::downloadFailed, 0, 0, ""},
        {S::idle, 0, 0, ""},
        {S::installCompleted, 0, 0, ""},
    };
    // The loop after this one walks the enum by number from idle to installCorrupted, so a state
    // added between them is checked too: it needs a label exactly if it shows progress. One added
    // outside that range would go unchecked.
    for (const auto &[state, received, total, label] : rows)
        EXPECT_EQ(coachUpdaterLabel(state, received, total), label) << label.toStdString();

    // The states with a label are exactly the ones that show the updater's progress.
    for (int s = int(S::idle); s <= int(S::installCorrupted); ++s)
        EXPECT_EQ(updaterShowsProgress(S(s)), !coachUpdaterLabel(S(s), 0, 0).isEmpty()) << s;
}

} // namespace
