#pragma once

#include "data/models/coach_manifest.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace kestrevan {

// How a manifest entry stands against the installed coach. The updater's check and the first-run
// install both replace a coach only with a newer one, or with an older one the manifest allows.
enum class CoachEntryVerdict { newer, same, older, olderAllowed };

// An installed version text that does not parse counts as 0.0.0.
CoachEntryVerdict judgeCoachEntry(const CoachPlatformEntry &entry, const QString &installedVersion);
// "NEWER", "same", "older" or "OLDER (downgrade accepted)".
QString coachEntryVerdictText(CoachEntryVerdict verdict);
// Newer, or an allowed downgrade.
bool entryReplacesInstalled(CoachEntryVerdict verdict);

// The tags of the report an applied downgrade sends; none for an upgrade or a refused downgrade.
std::optional<QList<QPair<QString, QString>>> downgradeTagsFor(bool allowed, const QString &from,
                                                               const QString &to);

// The info report every applied downgrade sends: "Coach downgrade applied (" + from + " → " + to
// + ")" with the tags above.
struct CoachDowngradeReport {
    QString message;
    QMap<QString, QString> tags;
};
std::optional<CoachDowngradeReport> downgradeReportFor(bool allowed, const QString &from, const QString &to);

} // namespace kestrevan
