#pragma once

#include "core/services/coach/gsi/gsi_file_io.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

class GsiAuthTokenStore;
class StorageService;

// The outcome of writing the game-state integration file; `error` is shown to the user.
struct GsiResult {
    bool success = false;
    std::optional<QString> dotaPath;
    std::optional<QString> configPath;
    std::optional<QString> error;

    static GsiResult succeeded(const QString &dotaPath, const QString &configPath);
    static GsiResult failed(const QString &error);
};

// Finds the Dota 2 installation and keeps in it the one config file that points the game at the
// coach's game-state port, with this installation's token. Callers create one when they need it.
// File-system work runs on workers; every answer comes back on this object's thread on a later
// turn of its event loop, and never once the service is gone. The token store, the store and the
// Dota-running probe are used on this object's thread only.
class GsiService final : public QObject {
    Q_OBJECT
public:
    using DotaRunningProbe = std::function<bool()>;

    struct Options {
        // The home from the password database; none: asked of the system. Tests point it into a
        // temporary folder, with HOME, so no test reads the real one.
        std::optional<QString> passwdHome;
        // Whether real detection may run and whether a config may be written at a path; empty:
        // always. The process-wide side-effect guard of the coach runtime plugs in here.
        std::function<bool()> detectionAllowed;
        std::function<bool(const QString &path)> cfgWriteAllowed;
        // Injected into every config write.
        std::function<std::optional<int>(CfgWriteOptions::Step)> writeFaultForTesting;
    };

    static constexpr char kNotFoundError[] = "Dota 2 installation not found.";
    static constexpr char kWriteRefusedError[] = "GSI config write refused under the test harness.";
    static constexpr char kVerifyFailedError[] = "Failed to verify GSI configuration file creation.";
    static constexpr char kCreateErrorPrefix[] = "Error creating GSI config: ";

    GsiService(GsiAuthTokenStore &tokenStore, DotaRunningProbe isDotaRunning, StorageService &storage,
               Options options = {}, QObject *parent = nullptr);
    ~GsiService() override;

    // Detection, then the config in the folder found.
    void performGsiSetup(std::function<void(GsiResult)> done);
    // The first install folder of any Steam library, then of the fixed fallbacks; canonical.
    void detectDotaInstallation(std::function<void(std::optional<QString>)> done);
    // The install check on a folder the user picked: its parent or a sub-folder fails it.
    void validateDotaPath(const QString &folder, std::function<void(bool)> done);
    // Writes the config for the current game-state port. Only into a folder that passes the
    // install check; the paths in the result are canonical.
    void createGsiConfig(const QString &installFolder, std::function<void(GsiResult)> done);
    // The config file exists; false on any error.
    void isGsiConfigured(const QString &installFolder, std::function<void(bool)> done);
    // The config file exists and names "localhost:<port>/"; false on any error.
    void gsiConfigTargetsPort(const QString &installFolder, int port, std::function<void(bool)> done);
    // This installation's token for the coach, when the recorded config carries it; an older
    // config is rewritten to carry it (and `gsiPort`) while the game is not running.
    void prepareAuthForCoachLaunch(int gsiPort, std::function<void(std::optional<QString>)> done);

    // The write every config goes through; blocking.
    static void writeCfgAtomically(const QString &file, const QByteArray &content,
                                   const CfgWriteOptions &options = {});

private:
    // The homes searched: the password database's, then HOME when it differs.
    QStringList homes() const;
    std::optional<QString> installToken();
    CfgWriteOptions writeOptions() const;
    void migrateCfg(const QString &configPath, int gsiPort, const QString &token,
                    std::function<void(std::optional<QString>)> done);

    GsiAuthTokenStore &m_tokenStore;
    DotaRunningProbe m_isDotaRunning;
    StorageService &m_storage;
    Options m_options;
};

} // namespace kestrevan
