#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The game-state integration file that points Dota 2 at the coach, and the rules of the token it
// carries so the coach can tell the game's posts from anybody else's.
class GsiConstants {
public:
    static constexpr char kConfigFolderName[] = "gamestate_integration";
    static constexpr char kConfigFileName[] = "gamestate_integration_kestrevan.cfg";
    // Appended to the config file's path for the sibling a write goes through.
    static constexpr char kTempSuffix[] = ".kestrevan-tmp";
    // From an install folder to the game's cfg folder and to the game executable.
    static constexpr char kCfgRelativePath[] = "game/dota/cfg";
    static constexpr char kExecutableRelativePath[] = "game/bin/linuxsteamrt64/dota2";
    // The install folder Steam normally gives the game, when its manifest does not say.
    static constexpr char kDefaultInstallDir[] = "dota 2 beta";
    // Config files are read only up to this size; a larger one is left alone.
    static constexpr qint64 kMaxCfgBytes = 65536;
    static constexpr char kInvalidTokenMessage[] = "GSI auth token must be 16-128 chars of [A-Za-z0-9_-]";

    // "<install>/game/dota/cfg/gamestate_integration" and the file in it.
    static QString configFolderFor(const QString &installFolder);
    static QString configFileFor(const QString &installFolder);

    // The fixed install folders tried after every library: "<root>/steamapps/common/dota 2 beta"
    // for each Steam root under each home, in order.
    static QStringList alternativeSteamPaths(const QStringList &homes);

    // The 30-line file for `token` on `port` (the current game-state port when none). Throws
    // std::invalid_argument with kInvalidTokenMessage when the token is not of the valid form.
    static QByteArray gsiConfigContentFor(const QString &token, std::optional<int> port = std::nullopt);

    // The whole text is 16 to 128 of A-Z, a-z, 0-9, "_" and "-".
    static bool isValidAuthToken(const QString &token);

    // The token of the first auth block in a config file's text; none without one. An empty
    // token ("") is returned as an empty text.
    static std::optional<QString> readAuthToken(const QString &cfgText);
};

} // namespace kestrevan
