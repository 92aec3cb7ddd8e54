/*
 * Turns the coach, check and status inputs and the current path into what the main layout shows: a
 * body, a navigation to make, and whether the tabs stand. The functions keep no state between
 * calls, so the caller asks again after each change. MainLayoutScreen applies the answer of
 * decide(), and uses the path helpers for the tab index and for the name under which scroll
 * offsets are stored.
 */
#include "presentation/screens/main_layout/main_layout_gate.h"

namespace kestrevan::main_layout {

namespace {

const QString kPerformanceProfile = QStringLiteral("/performance-profile");

// An empty status does not count as unlocked; tabsShown() admits that case separately.
bool isUnlocked(std::optional<int> status)
{
    return status && (*status == 1 || *status == 14 || *status == 15 || *status == 16);
}

// kNoDataPath begins with the same prefix, so a bare prefix test would count the no-data page as
// the performance tab.
bool onPerformanceTab(const QString &path)
{
    return path.startsWith(kPerformanceProfile) && path != kNoDataPath;
}

} // namespace

bool tabsShown(std::optional<int> status, const QString &path)
{
    return (!status || isUnlocked(status)) && path != kNoDataPath;
}

bool tourDue(std::optional<int> status)
{
    return !status || *status == 1 || *status == 14;
}

// The tests run in order and the first match wins. Status 0 on "/goals", for example, gives the
// loading body with a navigation to kNoDataPath; once there, the same status falls through to the
// open body without tabs, so the steering does not loop.
MainLayoutDecision decide(const MainLayoutInputs &inputs, const QString &path)
{
    MainLayoutDecision decision;
    if (!inputs.hasChecked || !inputs.isBackendReady)
        return decision;
    if (inputs.hasError) {
        decision.body = MainLayoutBody::checkError;
        return decision;
    }
    // An empty optional does not equal 0, so a missing status steers nowhere.
    if (inputs.status == 0 && path != kNoDataPath) {
        decision.navigateTo = kNoDataPath;
        decision.extra = {{QStringLiteral("isNoData"), true}};
        return decision;
    }
    if (isUnlocked(inputs.status) && path == kNoDataPath) {
        decision.navigateTo = kPerformanceProfile;
        return decision;
    }
    decision.body = MainLayoutBody::open;
    decision.tabsShown = tabsShown(inputs.status, path);
    return decision;
}

QString screenName(const QString &path)
{
    if (onPerformanceTab(path))
        return QStringLiteral("Performance Profile");
    if (path.startsWith(QStringLiteral("/game-analysis")))
        return QStringLiteral("Game Analysis");
    if (path.startsWith(QStringLiteral("/goals")))
        return QStringLiteral("Goal Setting");
    if (path.startsWith(QStringLiteral("/session")))
        return QStringLiteral("session");
    if (path.startsWith(QStringLiteral("/postgame-game-analysis")))
        return QStringLiteral("pgaDetail");
    if (path.startsWith(QStringLiteral("/profile")))
        return QStringLiteral("profile");
    // An unlisted path is its own name and so keeps its own scroll offset; the no-data page lands
    // here too.
    return path;
}

int selectedTabIndex(const QString &path)
{
    if (onPerformanceTab(path))
        return 0;
    if (path.startsWith(QStringLiteral("/game-analysis")))
        return 1;
    if (path.startsWith(QStringLiteral("/goals")))
        return 2;
    return -1;
}

bool updaterShowsProgress(CoachUpdaterState state)
{
    switch (state) {
    case CoachUpdaterState::downloading:
    case CoachUpdaterState::verifying:
    case CoachUpdaterState::extracting:
    case CoachUpdaterState::smokeChecking:
        return true;
    default:
        return isCoachUpdateInstallStep(state);
    }
}

QString coachUpdaterLabel(CoachUpdaterState state, qint64 bytesReceived, qint64 bytesTotal)
{
    switch (state) {
    case CoachUpdaterState::downloading: {
        // Without a known total the text leaves the sizes out; otherwise 1572864 bytes read as 1.5
        // MB.
        if (bytesTotal < 1)
            return QStringLiteral("Downloading Coach update…");
        const auto mb = [](qint64 bytes) { return QString::number(double(bytes) / 1024 / 1024, 'f', 1); };
        return QStringLiteral("Downloading Coach update (%1 / %2 MB)").arg(mb(bytesReceived), mb(bytesTotal));
    }
    case CoachUpdaterState::verifying:
        return QStringLiteral("Verifying download…");
    case CoachUpdaterState::extracting:
        return QStringLiteral("Extracting bundle…");
    case CoachUpdaterState::smokeChecking:
        return QStringLiteral("Validating new Coach…");
    case CoachUpdaterState::snapshottingSettings:
        return QStringLiteral("Saving settings…");
    case CoachUpdaterState::stoppingOldCoach:
        return QStringLiteral("Stopping old Coach…");
    case CoachUpdaterState::swappingBinaries:
        return QStringLiteral("Swapping binary…");
    case CoachUpdaterState::startingNewCoach:
        return QStringLiteral("Starting new Coach (this can take a few minutes)…");
    case CoachUpdaterState::applyingSettings:
        return QStringLiteral("Restoring settings…");
    default:
        return {};
    }
}

} // namespace kestrevan::main_layout
