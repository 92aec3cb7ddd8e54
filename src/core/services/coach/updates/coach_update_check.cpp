/*
 * Fetches the manifest and turns its platform entry into an updater state: fetchError, upToDate or
 * updateAvailable. run() keeps checks from overlapping through the shared status, afterFetch()
 * passes the entry through a chain of gates and starts the staging, and finish() then records the
 * time and completes the manifest signal, also after a failed fetch. A refused entry stays in
 * status.entry.
 */
#include "core/services/coach/updates/coach_update_check.h"

#include "core/errors/error_text.h"
#include "core/services/coach/updates/coach_update_status.h"
#include "core/services/coach_install/coach_downgrade_rule.h"
#include "core/services/coach_install/coach_install_check.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/key_value_box.h"
#include "core/services/storage_settings.h"
#include "core/utils/clock.h"
#include "core/utils/version_helpers.h"

#include <QFileInfo>
#include <QPointer>

namespace kestrevan {

namespace {

const QString kLastCheckKey = QLatin1String(storage::kCoachLastCheckAt.key);

} // namespace

CoachUpdateCheck::CoachUpdateCheck(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

void CoachUpdateCheck::run(std::function<void()> done)
{
    CoachUpdateStatus &status = m_deps.status;
    // The call that is turned away skips finish(), so the time and the manifest signal are left to
    // the running check.
    if (status.state == CoachUpdaterState::checking) {
        if (done)
            done();
        return;
    }
    status.setState(CoachUpdaterState::checking);
    QPointer<CoachUpdateCheck> self(this);
    m_deps.source.fetchManifest(this, [self, done](const std::optional<CoachManifest> &manifest) {
        if (!self)
            return;
        // A throw from a gate, the cache write or the staging start ends as fetchError. Without
        // this the state could stay at checking, and run() would turn away later checks.
        try {
            self->afterFetch(manifest);
        } catch (...) {
            const QString text = errorText(std::current_exception());
            CoachUpdateStatus &status = self->m_deps.status;
            status.lastError = text;
            self->m_deps.reports.lifecycle(QStringLiteral("manifest check failed: ") + text);
            self->m_deps.reports.error(std::current_exception(),
                                       QStringLiteral("CoachUpdaterService._checkOnce"));
            status.setState(CoachUpdaterState::fetchError);
        }
        // Comes before done, so the caller finds the signal already completed.
        self->finish();
        if (done)
            done();
    });
}

void CoachUpdateCheck::afterFetch(const std::optional<CoachManifest> &manifest)
{
    CoachUpdateStatus &status = m_deps.status;
    const CoachUpdaterReports &reports = m_deps.reports;
    if (!manifest) {
        status.setState(CoachUpdaterState::fetchError);
        return;
    }
    // Runs ahead of the gates, so a manifest whose entry is refused below is persisted as well.
    m_deps.source.persistCachedManifest();
    status.entry = manifest->platformEntry();
    const QString installed = status.installedVersion.value_or(QString());
    if (!status.entry || !parseCoachVersion(status.entry->version)) {
        reports.console(QStringLiteral("manifest has no usable %1 entry — installed version %2 stays")
                            .arg(QLatin1String(CoachManifest::kPlatformKey), installed));
        status.setState(CoachUpdaterState::upToDate);
        return;
    }
    // A copy, so the gates and the staging work on one entry even if status.entry changes
    // meanwhile.
    const CoachPlatformEntry entry = *status.entry;
    const CoachEntryVerdict verdict = judgeCoachEntry(entry, installed);
    reports.console(QStringLiteral("manifest %1 vs installed %2: %3")
                        .arg(entry.version, installed, coachEntryVerdictText(verdict)));
    if (!entryReplacesInstalled(verdict)) {
        status.setState(CoachUpdaterState::upToDate);
        return;
    }
    // Code is only taken from https with a digest to check it by, and never below the floor.
    if (const auto problem = entry.installProblem()) {
        reports.console(
            QStringLiteral("entry %1 refused (%2) — skipping Coach update").arg(entry.version, *problem));
        status.setState(CoachUpdaterState::upToDate);
        return;
    }
    // An entry equal to the minimum passes. The floor also holds for a downgrade that the verdict
    // let through.
    if (compareCoachVersions(entry.version, QLatin1String(kMinimumCoachVersion)) < 0) {
        reports.console(
            QStringLiteral("entry %1 is below the minimum Coach version %2 — skipping Coach update")
                .arg(entry.version, QLatin1String(kMinimumCoachVersion)));
        status.setState(CoachUpdaterState::upToDate);
        return;
    }
    const QString app = m_deps.source.currentAppVersion();
    if (!entry.isEligibleForApp(app)) {
        reports.console(entry.describeAppGate(app) + QStringLiteral(" — skipping Coach update"));
        status.setState(CoachUpdaterState::upToDate);
        return;
    }
    // With no coach executable in place there is nothing to replace, so no staging starts here;
    // finish() still completes the signal.
    if (!hasLiveCoachInstall()) {
        status.setState(CoachUpdaterState::upToDate);
        return;
    }
    // Set before the look at failedVersions, so a version marked bad is still shown as available
    // but is not staged again.
    status.setState(CoachUpdaterState::updateAvailable);
    if (status.failedVersions.contains(entry.version)) {
        reports.console(QStringLiteral("skipping download — version ") + entry.version +
                        QStringLiteral(" previously marked bad"));
        return;
    }
    m_deps.stage(entry);
}

void CoachUpdateCheck::finish()
{
    // The box throws before the store is open. Losing the time is accepted, because the signal
    // below must still be completed.
    try {
        m_deps.box().put(kLastCheckKey, m_deps.clock.wallNow().toLocalTime().toString(
                                            QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    } catch (...) {
    }
    m_deps.source.completeManifestSignal();
}

// A path that cannot be worked out counts as no install, which makes the check end as upToDate.
bool CoachUpdateCheck::hasLiveCoachInstall() const
{
    try {
        return QFileInfo(m_deps.coachBinaryPath()).isFile();
    } catch (...) {
        return false;
    }
}

} // namespace kestrevan
