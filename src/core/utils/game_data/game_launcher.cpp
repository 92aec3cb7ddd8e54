/*
 * Opens the game through a Steam URL and raises its window with an external tool. Both operations
 * report through a GameLaunchResult whose empty error means success. Opening the URL is done
 * before launch() returns and only its report is queued, while raising the window is left to the
 * process runner, which reports when the tool has ended.
 */
#include "core/utils/game_data/game_launcher.h"

#include "core/utils/process_runner.h"
#include "platform/url_launcher.h"

#include <QDebug>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

namespace kestrevan {

namespace {

// Queues the callback on the context's event loop, so it runs after the caller has returned; Qt
// drops the queued call if the context is destroyed first. Without a context or a callback the
// result is not delivered.
void deliver(QObject *context, const GameLauncher::Done &done, const GameLaunchResult &result)
{
    if (context && done)
        QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
}

} // namespace

GameLauncher::GameLauncher(platform::UrlLauncher *urls, ExecutableFinder findExecutable,
                           std::shared_ptr<ProcessRunner> runner)
    : m_urls(urls), m_findExecutable(std::move(findExecutable)), m_runner(std::move(runner))
{
    // An empty finder or runner is replaced here, so the methods below can call both without
    // checking.
    if (!m_findExecutable)
        m_findExecutable = [](const QString &name) { return QStandardPaths::findExecutable(name); };
    if (!m_runner)
        m_runner = std::make_shared<QProcessRunner>();
}

void GameLauncher::launch(QObject *context, Done done) const
{
    const QUrl url(QString::fromLatin1(kSteamRunUrl));
    platform::UrlLauncher *launcher = m_urls;
    GameLaunchResult result;
    if (!launcher) {
        result.error = QStringLiteral("no URL launcher is available to open %1").arg(url.toString());
    } else if (!launcher->openUrl(url)) {
        result.error = QStringLiteral("could not open %1").arg(url.toString());
    }
    // Logged here as well, so a failure leaves a trace even when the caller passed no callback.
    if (!result.ok())
        qWarning().noquote() << "[GameLauncher]" << result.error;
    deliver(context, done, result);
}

void GameLauncher::activateMacOS(QObject *context, Done done) const
{
    const QString wmctrl = m_findExecutable(QStringLiteral("wmctrl"));
    if (wmctrl.isEmpty()) {
        // The default result has an empty error, so a desktop without the tool counts as success.
        deliver(context, done, {}); // nothing on this desktop can raise another program's window
        return;
    }
    ProcessSpec spec;
    spec.program = wmctrl;
    spec.arguments = {QStringLiteral("-a"), QString::fromLatin1(kGameWindowTitle)};
    spec.timeout = kActivateTimeout;
    m_runner->run(spec, context, [done](const ProcessOutcome &outcome) {
        GameLaunchResult result;
        // Only the status decides: a tool that finished with a non-zero exit code, for instance
        // because no window matched, still gives success. The status name stands in when the
        // runner supplied no error text.
        if (outcome.status != ProcessOutcome::Status::Finished)
            result.error = QStringLiteral("wmctrl did not run: %1").arg(outcome.errorText.isEmpty()
                                                                            ? processStatusName(outcome.status)
                                                                            : outcome.errorText);
        if (done)
            done(result);
    });
}

} // namespace kestrevan
