/*
 * Turns the presence of one environment variable into yes-or-no answers that callers ask for
 * before a risky step. Without the variable every gate says yes; with it, gates refuse, except
 * that config writes are still judged by their path. That judgement compares path text after
 * folding it, so the target need not exist yet. Three atomic flags, shared by the whole process,
 * limit the refusal notices.
 */
#include "core/services/coach/exit/coach_exit_guards.h"

#include "core/utils/secret_redactor.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kestrevan {

namespace coach_guards {

namespace {

std::atomic<bool> g_killNoticePrinted{false};
std::atomic<bool> g_dotaNoticePrinted{false};
std::atomic<bool> g_cfgNoticePrinted{false};

void printOnce(std::atomic<bool> &printed, const QString &line)
{
    // exchange returns the previous value, so even with several threads refusing at once only the
    // first one prints.
    if (!printed.exchange(true))
        qInfo().noquote() << SecretRedactor::redact(line);
}

QString normalisedAbsolute(const QString &path)
{
    QString absolute = QDir::fromNativeSeparators(path);
    absolute.replace(u'\\', u'/');
    if (!absolute.startsWith(u'/'))
        absolute = QDir::currentPath() + u'/' + absolute;
    QStringList kept;
    for (const QString &segment : absolute.split(u'/')) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // A ".." at the root is dropped: "/tmp/a/../../../etc/x" folds to "/etc/x" and so
            // falls outside "/tmp".
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return u'/' + kept.join(u'/');
}

bool isWithin(const QString &path, const QString &root)
{
    if (path == root)
        return true;
    // The closing slash makes the match end at a folder boundary; without it "/tmp2/x" would count
    // as inside "/tmp".
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix);
}

} // namespace

bool underTestHarness()
{
    return qEnvironmentVariableIsSet(kTestHarnessVariable);
}

bool processKillsAllowed()
{
    if (!underTestHarness())
        return true;
    printOnce(g_killNoticePrinted, QStringLiteral("[Backend] Coach process kills and sweeps skipped under the test harness"));
    return false;
}

bool externalSideEffectsAllowed()
{
    return !underTestHarness();
}

bool realDotaDetectionAllowed()
{
    if (!underTestHarness())
        return true;
    printOnce(g_dotaNoticePrinted, QStringLiteral("[GSI] Real Dota detection skipped under the test harness"));
    return false;
}

bool cfgWriteAllowed(const QString &path)
{
    if (!underTestHarness() || isInsideSystemTemp(path))
        return true;
    printOnce(g_cfgNoticePrinted,
              QStringLiteral("[GSI] Config write outside the temporary directory refused under the test harness: ") + path);
    return false;
}

bool isInsideSystemTemp(const QString &path)
{
    const QString target = normalisedAbsolute(path);
    const QString temp = QDir::tempPath();
    const QString plain = normalisedAbsolute(temp);
    const QString resolved = QFileInfo(temp).canonicalFilePath();
    // canonicalFilePath is empty when the directory does not exist. Normalising that empty text
    // would yield the working directory and let writes there pass, hence the fallback to the plain
    // form.
    return isWithin(target, plain) || isWithin(target, resolved.isEmpty() ? plain : normalisedAbsolute(resolved));
}

void resetNoticesForTesting()
{
    g_killNoticePrinted = false;
    g_dotaNoticePrinted = false;
    g_cfgNoticePrinted = false;
}

} // namespace coach_guards

void hardExitProcess(int code)
{
    // What was printed still reaches the console; nothing else runs.
    std::fflush(nullptr);
    // _Exit need not flush stdio buffers, so the flush has to come first.
    std::_Exit(code);
}

} // namespace kestrevan
