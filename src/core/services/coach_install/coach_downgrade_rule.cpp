/*
 * Turns a comparison of the manifest's version with the installed one into a verdict, and builds
 * the report for an applied downgrade. The verdict takes its permission from the manifest entry,
 * whereas the report functions are handed theirs and compare the versions again. Nothing is stored
 * between calls.
 */
#include "core/services/coach_install/coach_downgrade_rule.h"

#include "core/utils/version_helpers.h"

namespace kestrevan {

CoachEntryVerdict judgeCoachEntry(const CoachPlatformEntry &entry, const QString &installedVersion)
{
    const int order = compareCoachVersions(entry.version, installedVersion);
    if (order > 0)
        return CoachEntryVerdict::newer;
    if (order == 0)
        return CoachEntryVerdict::same;
    // The flag matters just here: 1.4.0 offered over 1.5.0 is older or olderAllowed, while an
    // equal or newer entry ignores it.
    return entry.allowDowngrade ? CoachEntryVerdict::olderAllowed : CoachEntryVerdict::older;
}

QString coachEntryVerdictText(CoachEntryVerdict verdict)
{
    switch (verdict) {
    case CoachEntryVerdict::newer:
        return QStringLiteral("NEWER");
    case CoachEntryVerdict::same:
        return QStringLiteral("same");
    case CoachEntryVerdict::older:
        return QStringLiteral("older");
    case CoachEntryVerdict::olderAllowed:
        return QStringLiteral("OLDER (downgrade accepted)");
    }
    return {};
}

bool entryReplacesInstalled(CoachEntryVerdict verdict)
{
    return verdict == CoachEntryVerdict::newer || verdict == CoachEntryVerdict::olderAllowed;
}

std::optional<QList<QPair<QString, QString>>> downgradeTagsFor(bool allowed, const QString &from,
                                                               const QString &to)
{
    // The target comes first, so going from 2.0.0 to 1.9.0 compares below zero and gets tags;
    // equal versions get none.
    if (!allowed || compareCoachVersions(to, from) >= 0)
        return std::nullopt;
    return QList<QPair<QString, QString>>{
        {QStringLiteral("coach_updater"), QStringLiteral("downgrade_applied")},
        {QStringLiteral("from_version"), from},
        {QStringLiteral("to_version"), to}};
}

std::optional<CoachDowngradeReport> downgradeReportFor(bool allowed, const QString &from, const QString &to)
{
    // The tags decide whether there is a report at all, which keeps both under one condition.
    const auto tags = downgradeTagsFor(allowed, from, to);
    if (!tags)
        return std::nullopt;
    CoachDowngradeReport report;
    report.message = QStringLiteral("Coach downgrade applied (") + from + QStringLiteral(" → ") + to + QLatin1Char(')');
    for (const auto &[key, value] : *tags)
        report.tags.insert(key, value);
    return report;
}

} // namespace kestrevan
