#pragma once

#include "core/services/coach/updates/coach_updater_reports.h"
#include "core/services/coach/updates/coach_updater_state.h"
#include "data/models/coach_manifest.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

// What the coach updater shows: its state and the facts the views read. The check, the staging
// and the install write it; `changed` tells the updater's listeners.
struct CoachUpdateStatus {
    CoachUpdaterState state = CoachUpdaterState::idle;
    std::optional<QString> installedVersion;
    std::optional<QString> lastError;
    // The update entry held, and the staged executable once it is ready to install.
    std::optional<CoachPlatformEntry> entry;
    std::optional<QString> stagedBinaryPath;
    // Versions whose staging failed every attempt in this run.
    QSet<QString> failedVersions;
    double downloadProgress = 0;
    qint64 bytesReceived = 0;
    qint64 bytesTotal = 0;

    const CoachUpdaterReports *reports = nullptr; // the breadcrumb of each state change
    std::function<void()> changed;

    // Leaves a breadcrumb of the change and notifies; nothing when the state stays.
    void setState(CoachUpdaterState next);
    void notify() const;
};

} // namespace kestrevan
