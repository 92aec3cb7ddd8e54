/*
 * Registers this program with the desktop as the handler of its link scheme by writing a desktop
 * entry file. ensureDesktopEntry first checks that the place is free, then writes text in which
 * the executable's path is quoted so that it survives parsing as one argument. Each failure is
 * logged and returned as a result, so the caller can carry on.
 */
#include "app/desktop_entry.h"

#include "core/services/deep_links/deep_link.h"
#include "core/utils/secret_redactor.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrevan::host {

namespace {

// The quoting rule first (inside double quotes, `"`, `` ` ``, `$` and `\` take a backslash; a
// literal `%` is doubled), then the escapes every string value takes, since readers undo them
// in the opposite order.
QString quoteExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    // First pass: the path `/opt/a$b` becomes `"/opt/a\$b"`.
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    quoted += u'"';

    QString escaped;
    // The second pass also doubles the backslashes the first one added: `"/opt/a\$b"` becomes
    // `"/opt/a\\$b"`, and one backslash in the path ends up as four.
    for (QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QByteArray entryContent(const QString &executable)
{
    const QString scheme = QLatin1String(deep_links::kScheme);
    // Both values go to a single arg() call, which replaces the markers in one pass; chained calls
    // would also replace a `%2` that came in with the path.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrevan\n"
                          "Exec=%1\n"
                          "MimeType=x-scheme-handler/%2;\n"
                          "NoDisplay=false\n"
                          "Terminal=false\n")
        .arg(desktopEntryExecValue(executable), scheme)
        .toUtf8();
}

void logFailure(const QString &what, const QString &path, const QString &error)
{
    QString line = QStringLiteral("[DeepLink] %1 %2").arg(what, path);
    if (!error.isEmpty())
        line += QStringLiteral(" - ") + error;
    qWarning().noquote() << SecretRedactor::redact(line);
}

} // namespace

QString userApplicationsFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(dataHome).filePath(QStringLiteral("applications"));
}

QString desktopEntryExecValue(const QString &executable)
{
    // The field code stays outside the quoting, which would double its percent sign and turn it
    // into plain text.
    return quoteExecArgument(executable) + QStringLiteral(" %u");
}

DesktopEntryResult ensureDesktopEntry(const QString &executable, const QString &folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(kDesktopEntryFileName));
    // exists() follows links and is false for a dangling one, so the link itself is checked too
    // and never replaced.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return DesktopEntryResult::AlreadyPresent;
    if (!QDir().mkpath(folder)) {
        logFailure(QStringLiteral("cannot create the applications folder"), folder, QString());
        return DesktopEntryResult::Failed;
    }
    QSaveFile file(path); // a temporary sibling, renamed over the target on commit
    if (!file.open(QIODevice::WriteOnly)) {
        logFailure(QStringLiteral("cannot write the desktop entry"), path, file.errorString());
        return DesktopEntryResult::Failed;
    }
    // The result needs no check here: QSaveFile remembers a write error and commit() then returns
    // false.
    file.write(entryContent(executable));
    if (!file.commit()) {
        logFailure(QStringLiteral("cannot write the desktop entry"), path, file.errorString());
        return DesktopEntryResult::Failed;
    }
    qInfo().noquote() << "[DeepLink] registered the link handler in" << SecretRedactor::redact(path);
    return DesktopEntryResult::Written;
}

} // namespace kestrevan::host
