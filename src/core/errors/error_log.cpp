#include "core/errors/error_log.h"

#include "core/services/storage_paths.h"
#include "core/utils/clock.h"
#include "core/utils/owner_only_file.h"
#include "core/utils/secret_redactor.h"

#include <QDir>
#include <QFile>

namespace kestrevan {

QString localIsoTimestamp(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

QString ErrorLog::formatEntry(const QDateTime &time, const QString &error, const QString &stackTrace)
{
    return QLatin1Char('[') + localIsoTimestamp(time) + QStringLiteral("] ERROR: ") + error +
           QLatin1Char('\n') + stackTrace + QStringLiteral("\n\n");
}

void ErrorLog::write(const QString &error, const QString &stackTrace)
{
    try {
        writeTo(applicationSupportDirectory(), error, stackTrace);
    } catch (...) {
    }
}

void ErrorLog::writeTo(const QString &directory, const QString &error, const QString &stackTrace)
{
    try {
        if (directory.isEmpty() || !QDir().mkpath(directory))
            return;
        QFile file(QDir(directory).filePath(QString::fromLatin1(kFileName)));
        if (!openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        // One write per entry, so lines of other writers never land inside it. The log may be
        // uploaded with a support request: no secret goes into it.
        file.write(formatEntry(Clock::instance().wallNow(), SecretRedactor::redact(error),
                               SecretRedactor::redact(stackTrace))
                       .toUtf8());
    } catch (...) {
    }
}

} // namespace kestrevan
