/*
 * Finds the Dota 2 install, writes the integration config into it and keeps the token in that file
 * equal to the one in the token store. Setup goes from detection to createGsiConfig(); before a
 * coach launch, prepareAuthForCoachLaunch() compares the recorded config with the store and hands
 * over to migrateCfg() when they differ. Disk work on the install runs on workers, which get
 * copies of what they need instead of reaching into the service, and answers return on the
 * service's thread. The token store is read and written outside the workers, through
 * installToken().
 */
#include "core/services/coach/gsi/gsi_service.h"

#include "core/errors/error_text.h"
#include "core/errors/file_system_exception.h"
#include "core/services/coach/gsi/gsi_constants.h"
#include "core/services/coach/gsi/local_gsi_auth_token_store.h"
#include "core/services/coach/gsi/steam_library.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/storage_service.h"
#include "core/utils/constant_time.h"
#include "core/utils/future_result.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <cxxabi.h>

#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace kestrevan {

namespace {

// From any thread: console lines may carry paths and errors, never a token.
void print(const QString &line)
{
    qInfo().noquote() << SecretRedactor::redact(line);
}

void registerToken(const std::optional<QString> &token)
{
    SecretRedactor::registerSecret(token);
}

// The token that serves when the store cannot keep one: made on first need, then the same for
// the rest of the run.
QString processFallbackToken()
{
    // A function-local static is initialised once even when several workers arrive together, and
    // the token is registered before the first caller sees it.
    static const QString token = [] {
        QString made = generateLocalToken();
        registerToken(made);
        return made;
    }();
    return token;
}

// The name of the error's type without its namespace; its message could carry anything.
QString exceptionTypeName(const std::exception_ptr &error)
{
    try {
        // Rethrowing gives access to the object behind the pointer; typeid on the reference then
        // yields the thrown type, so "kestrevan::FileSystemException" becomes
        // "FileSystemException".
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
        QString text = QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
        const qsizetype scope = text.lastIndexOf(QStringLiteral("::"));
        return scope < 0 ? text : text.mid(scope + 2);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// Runs `work` on a worker and hands its result to `done` on `context`'s thread.
template <class Work, class Done> void onWorker(QObject *context, Work work, Done done)
{
    onFutureResult(QtConcurrent::run(std::move(work)), context, std::move(done));
}

// Answers on a later turn of `context`'s event loop, like the worker answers.
template <class T> void later(QObject *context, std::function<void(T)> done, T value)
{
    // The queued call keeps `done` from running before the caller has returned, and Qt drops it if
    // `context` is destroyed first.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), value = std::move(value)] { done(value); }, Qt::QueuedConnection);
}

QString canonicalInstall(const QString &folder)
{
    // canonicalFilePath() is empty for a path that does not exist, so a missing folder and one
    // without the game both end in the throw. The link-free result is what resolvesInside() needs
    // to compare against.
    const QString real = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || !SteamLibrary::isDotaInstalled(real))
        throw std::runtime_error(("Not a Dota 2 installation folder: " + folder).toStdString());
    return real;
}

// A linked "game", "game/dota", "cfg" or "gamestate_integration" would carry the token out of the
// game folder: what exists of the cfg folder must resolve inside the canonical install.
void requireInsideInstall(const QString &install, const QString &configFolder)
{
    if (resolvesInside(configFolder, install))
        return;
    print(QStringLiteral("[GSI] cfg write skipped: the cfg folder leads outside the Dota 2 folder: ") +
          configFolder);
    throw FileSystemException(QStringLiteral("The GSI cfg folder leads outside the Dota 2 folder"),
                              configFolder);
}

// The install folder a recorded config path lies in, when it is exactly that installation's
// config file: a rewrite goes nowhere else.
std::optional<QString> installOfConfig(const QString &configPath)
{
    if (!QDir::isAbsolutePath(configPath))
        return std::nullopt;
    const QString clean = QDir::cleanPath(configPath);
    // An empty install folder leaves just the part after it, starting with a slash: "/games/dota 2
    // beta/game/dota/cfg/gamestate_integration/gamestate_integration_kestrevan.cfg" gives
    // "/games/dota 2 beta".
    const QString suffix = GsiConstants::configFileFor(QString());
    if (!clean.endsWith(suffix))
        return std::nullopt;
    const QString install = clean.left(clean.size() - suffix.size());
    if (!SteamLibrary::isDotaInstalled(install))
        return std::nullopt;
    return install;
}

std::optional<QString> cfgTokenAt(const QString &configPath)
{
    const auto bytes = readFileCapped(configPath, GsiConstants::kMaxCfgBytes);
    if (!bytes)
        return std::nullopt;
    const auto token = GsiConstants::readAuthToken(QString::fromUtf8(*bytes));
    registerToken(token);
    return token;
}

// What a worker of the launch's token step came to.
struct MigrationOutcome {
    // Set only when the file was read back with this token in it. With both fields empty, the
    // write went through but the read-back did not show the token.
    std::optional<QString> token;
    std::optional<QString> errorType;
};

} // namespace

GsiResult GsiResult::succeeded(const QString &dotaPath, const QString &configPath)
{
    return GsiResult{true, dotaPath, configPath, std::nullopt};
}

GsiResult GsiResult::failed(const QString &error)
{
    return GsiResult{false, std::nullopt, std::nullopt, error};
}

GsiService::GsiService(GsiAuthTokenStore &tokenStore, DotaRunningProbe isDotaRunning, StorageService &storage,
                       Options options, QObject *parent)
    : QObject(parent), m_tokenStore(tokenStore), m_isDotaRunning(std::move(isDotaRunning)),
      m_storage(storage), m_options(std::move(options))
{
}

GsiService::~GsiService() = default;

QStringList GsiService::homes() const
{
    QStringList homes;
    const QString passwd = m_options.passwdHome ? *m_options.passwdHome : SteamLibrary::passwdHomeDirectory();
    // The passwd home comes first and HOME second; when both name the same folder it is listed
    // once.
    for (const QString &home : {passwd, qEnvironmentVariable("HOME")}) {
        if (!home.isEmpty() && !homes.contains(home))
            homes.append(home);
    }
    return homes;
}

CfgWriteOptions GsiService::writeOptions() const
{
    return CfgWriteOptions{m_options.cfgWriteAllowed, m_options.writeFaultForTesting};
}

void GsiService::writeCfgAtomically(const QString &file, const QByteArray &content,
                                    const CfgWriteOptions &options)
{
    // The namespace is needed: the bare name would find this member and call itself without end.
    kestrevan::writeCfgAtomically(file, content, options);
}

void GsiService::performGsiSetup(std::function<void(GsiResult)> done)
{
    detectDotaInstallation([this, done = std::move(done)](const std::optional<QString> &folder) mutable {
        if (!folder)
            return done(GsiResult::failed(QString::fromLatin1(kNotFoundError)));
        createGsiConfig(*folder, std::move(done));
    });
}

void GsiService::detectDotaInstallation(std::function<void(std::optional<QString>)> done)
{
    // A refused detection reads as "not found", so performGsiSetup() then fails with
    // kNotFoundError.
    if (m_options.detectionAllowed && !m_options.detectionAllowed())
        return later<std::optional<QString>>(this, std::move(done), std::nullopt);
    onWorker(
        this,
        [homes = homes()]() -> std::optional<QString> {
            try {
                return SteamLibrary::findDotaInstallation(homes, print);
            } catch (const std::exception &e) {
                print(QStringLiteral("❌ [GSI] Dota 2 detection failed: ") + errorText(e));
                return std::nullopt;
            }
        },
        std::move(done));
}

void GsiService::validateDotaPath(const QString &folder, std::function<void(bool)> done)
{
    onWorker(
        this, [folder] { return SteamLibrary::isDotaInstalled(folder); }, std::move(done));
}

std::optional<QString> GsiService::installToken()
{
    const std::optional<QString> stored = m_tokenStore.read();
    // A missing or malformed stored token is replaced by a fresh one. An existing config then no
    // longer matches, which prepareAuthForCoachLaunch() settles by a rewrite.
    if (stored && GsiConstants::isValidAuthToken(*stored)) {
        registerToken(stored);
        return stored;
    }
    const QString fresh = generateLocalToken();
    registerToken(fresh);
    // A token the store did not keep is not given out: the next call would make a different one,
    // and a config written with this one would stop matching.
    if (!m_tokenStore.write(fresh))
        return std::nullopt;
    return fresh;
}

void GsiService::createGsiConfig(const QString &installFolder, std::function<void(GsiResult)> done)
{
    std::optional<QString> token;
    // The store is asked here on the calling thread; an exception still reaches `done` through
    // later(), so the caller gets its answer after this method returns, as it does from the
    // worker.
    try {
        token = installToken();
    } catch (const std::exception &e) {
        return later(this, std::move(done),
                     GsiResult::failed(QLatin1String(kCreateErrorPrefix) + errorText(e)));
    }
    onWorker(
        this,
        [installFolder, token, port = CoachPorts::gsi(), options = writeOptions()]() -> GsiResult {
            try {
                const QString install = canonicalInstall(installFolder);
                const QString configFolder = GsiConstants::configFolderFor(install);
                const QString configFile = GsiConstants::configFileFor(install);
                // Asked before mkpath(), so a refused path leaves no folder behind.
                if (options.writeAllowed && !options.writeAllowed(configFile))
                    return GsiResult::failed(QString::fromLatin1(kWriteRefusedError));
                requireInsideInstall(install, configFolder);
                if (!QDir().mkpath(configFolder))
                    throw FileSystemException(QStringLiteral("Cannot create the GSI cfg folder"),
                                              configFolder);
                // The first check covered only the part that existed, which kept mkpath() from
                // building through a link to somewhere else; now that the whole path exists, it is
                // checked to its full depth.
                requireInsideInstall(install, configFolder);

                QString cfgToken;
                // The stored token comes first. Without one, a well-formed token already in the
                // file is kept; only then does the per-run token serve, and a later setup that
                // still has no store finds that one in the file and keeps it.
                if (token) {
                    cfgToken = *token;
                } else if (const auto kept = cfgTokenAt(configFile);
                           kept && GsiConstants::isValidAuthToken(*kept)) {
                    print(QStringLiteral("[GSI] token store unavailable; keeping the cfg token"));
                    cfgToken = *kept;
                } else {
                    cfgToken = processFallbackToken();
                }
                kestrevan::writeCfgAtomically(configFile, GsiConstants::gsiConfigContentFor(cfgToken, port),
                                              options);
                if (!QFileInfo(configFile).isFile())
                    return GsiResult::failed(QString::fromLatin1(kVerifyFailedError));
                print(QStringLiteral("✅ [GSI] config written: ") + configFile);
                return GsiResult::succeeded(install, configFile);
            } catch (const std::exception &e) {
                return GsiResult::failed(QLatin1String(kCreateErrorPrefix) + errorText(e));
            }
        },
        std::move(done));
}

void GsiService::isGsiConfigured(const QString &installFolder, std::function<void(bool)> done)
{
    onWorker(
        this, [installFolder] { return QFileInfo(GsiConstants::configFileFor(installFolder)).isFile(); },
        std::move(done));
}

void GsiService::gsiConfigTargetsPort(const QString &installFolder, int port, std::function<void(bool)> done)
{
    onWorker(
        this,
        [installFolder, port] {
            const auto bytes =
                readFileCapped(GsiConstants::configFileFor(installFolder), GsiConstants::kMaxCfgBytes);
            // The slash ends the number: port 300 looks for "localhost:300/", which
            // "localhost:3000/" does not contain. A file that cannot be read answers false.
            return bytes && bytes->contains(QStringLiteral("localhost:%1/").arg(port).toLatin1());
        },
        std::move(done));
}

// Gives a token only when the recorded config holds it, whether it already did or was just
// rewritten; other outcomes give nothing. The config is read on a worker, the token is compared
// back on the service's thread, and a rewrite goes to a worker again.
void GsiService::prepareAuthForCoachLaunch(int gsiPort, std::function<void(std::optional<QString>)> done)
{
    auto skipped = [](const std::exception_ptr &error) {
        print(QStringLiteral("[GSI] auth migration skipped: ") + exceptionTypeName(error));
    };
    std::optional<QString> configPath;
    // A storage error is logged and leaves configPath empty, so it ends like a service that was
    // never set up.
    try {
        if (m_storage.isGsiConfigured())
            configPath = m_storage.gsiConfigPath();
    } catch (...) {
        skipped(std::current_exception());
    }
    if (!configPath || configPath->isEmpty())
        return later<std::optional<QString>>(this, std::move(done), std::nullopt);

    const QString path = *configPath;
    onWorker(
        this, [path] { return readFileCapped(path, GsiConstants::kMaxCfgBytes); },
        [this, path, gsiPort, skipped,
         done = std::move(done)](const std::optional<QByteArray> &bytes) mutable {
            // Missing, unreadable or larger than a config can be: left alone, and no token.
            if (!bytes)
                return done(std::nullopt);
            try {
                const std::optional<QString> token = installToken();
                if (!token)
                    return done(std::nullopt);
                const std::optional<QString> cfgToken =
                    GsiConstants::readAuthToken(QString::fromUtf8(*bytes));
                registerToken(cfgToken);
                // A config without an auth block compares as an empty text and so goes on to the
                // rewrite. gsiPort plays no part in the comparison; it only goes into a rewritten
                // file.
                if (constantTimeEquals(cfgToken.value_or(QString()), *token))
                    return done(token);
                // The comparison comes first, so a matching config gives its token even while the
                // game runs. An empty probe counts as not running.
                if (m_isDotaRunning && m_isDotaRunning()) {
                    print(
                        QStringLiteral("[GSI] cfg lacks this install token; Dota is running, so the rewrite "
                                       "waits for the next launch"));
                    return done(std::nullopt);
                }
                migrateCfg(path, gsiPort, *token, std::move(done));
            } catch (...) {
                skipped(std::current_exception());
                done(std::nullopt);
            }
        });
}

void GsiService::migrateCfg(const QString &configPath, int gsiPort, const QString &token,
                            std::function<void(std::optional<QString>)> done)
{
    onWorker(
        this,
        [configPath, gsiPort, token, options = writeOptions()]() -> MigrationOutcome {
            try {
                // The path was recorded earlier, so it must still have the exact form of an
                // install's config before anything is written; any other path throws and is logged
                // by error type only.
                const auto install = installOfConfig(configPath);
                if (!install)
                    throw FileSystemException(QStringLiteral("Not a Dota 2 installation's GSI cfg"),
                                              configPath);
                requireInsideInstall(canonicalInstall(*install), GsiConstants::configFolderFor(*install));
                const QString target = GsiConstants::configFileFor(*install);
                kestrevan::writeCfgAtomically(target, GsiConstants::gsiConfigContentFor(token, gsiPort),
                                              options);
                // The token is answered only after the file on disk is seen to carry it; a
                // mismatch returns an outcome with both fields empty, which logs nothing and gives
                // the caller no token.
                const auto written = cfgTokenAt(target);
                if (written && constantTimeEquals(*written, token))
                    return {token, std::nullopt};
                return {};
            } catch (...) {
                return {std::nullopt, exceptionTypeName(std::current_exception())};
            }
        },
        [done = std::move(done)](const MigrationOutcome &outcome) {
            if (outcome.errorType)
                print(QStringLiteral("[GSI] auth migration skipped: ") + *outcome.errorType);
            else if (outcome.token)
                print(QStringLiteral("[GSI] cfg migrated to an authenticated GSI block"));
            done(outcome.token);
        });
}

} // namespace kestrevan
