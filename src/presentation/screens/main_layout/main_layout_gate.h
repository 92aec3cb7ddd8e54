#pragma once

#include "core/services/coach/updates/coach_updater_service.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kestrevan {

// Everything the main layout's body depends on, read from the coached-session controller, the
// profile check and the coach updater. The body is rebuilt only when this record changes.
struct MainLayoutInputs {
    QString backendStatus;
    double downloadProgress = 0;
    QString downloadStatus;
    bool hasChecked = false;
    bool hasError = false;
    bool isBackendReady = false;
    std::optional<int> status;
    qint64 updaterBytesReceived = 0;
    qint64 updaterBytesTotal = 0;
    double updaterProgress = 0;
    CoachUpdaterState updaterState = CoachUpdaterState::idle;

    bool operator==(const MainLayoutInputs &) const = default;
};

// What the body shows.
enum class MainLayoutBody {
    loading,    // the coach setup and loading view (also the muted loading screen while steering)
    checkError, // the public-account check failed: the error page with "Try Again"
    open,       // the shell: app bar, tabs, content
};

struct MainLayoutDecision {
    MainLayoutBody body = MainLayoutBody::loading;
    // A navigation to make after the current frame, while the screen still stands.
    std::optional<QString> navigateTo;
    QVariantMap extra;
    bool tabsShown = false;
};

namespace main_layout {

inline const QString kNoDataPath = QStringLiteral("/performance-profile-no-data");

// The gate, the check failure and the status steering, for the inputs on `path`.
MainLayoutDecision decide(const MainLayoutInputs &inputs, const QString &path);
// Tabs show for no status and for the unlocked or locked statuses (1, 14, 15, 16), never on the
// no-data page.
bool tabsShown(std::optional<int> status, const QString &path);
// Whether the shell asks the tour to start: no status, 1 or 14.
bool tourDue(std::optional<int> status);

// The screen name of a path (scroll controllers and offsets are kept by it).
QString screenName(const QString &path);
// 0, 1 or 2 for the three main tabs, −1 elsewhere.
int selectedTabIndex(const QString &path);

// The states in which the coach update's progress replaces the rest of the setup view.
bool updaterShowsProgress(CoachUpdaterState state);
// The line under the coach update's bar.
QString coachUpdaterLabel(CoachUpdaterState state, qint64 bytesReceived, qint64 bytesTotal);

} // namespace main_layout
} // namespace kestrevan
