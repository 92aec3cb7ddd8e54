/*
 * Words step outcomes, quotes text for the shell and supplies the folder applier for the running
 * process.
 */
#include "core/services/app_update/binary_update_applier.h"

#include "core/services/app_update/linux_folder_applier.h"

namespace kestrevan {

QString ApplyOutcome::toString() const
{
    const QString head = ok ? QStringLiteral("ok ") : QStringLiteral("failed: ");
    return (head + text).trimmed();
}

QString shQuote(const QString &text)
{
    QString quoted = text;
    // The quoted part closes, an escaped quote follows, and it opens again: it's becomes
    // 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::unique_ptr<BinaryUpdateApplier> defaultApplierForPlatform(ProcessRunner &runner, const QString &runningVersion)
{
    return std::make_unique<LinuxFolderApplier>(LinuxFolderApplier::Inputs::ofThisProcess(runner, runningVersion));
}

} // namespace kestrevan
