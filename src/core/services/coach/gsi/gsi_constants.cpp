/*
 * Builds the paths and the text of the game's integration config, and reads the token back out of
 * such a text. The folder and file paths are plain joins onto an install folder, with no look at
 * the disk. gsiConfigContentFor() admits only a token that passes isValidAuthToken() and puts it
 * in the auth block that readAuthToken() later matches, so the written layout and that pattern
 * must change together.
 */
#include "core/services/coach/gsi/gsi_constants.h"

#include "core/services/coach/gsi/steam_library.h"
#include "core/services/coach/launch/coach_ports.h"

#include <QRegularExpression>

#include <stdexcept>

namespace kestrevan {

namespace {

// The keys the game is asked to send, in the file's order.
constexpr const char *kDataKeys[] = {"provider",  "map",     "player",    "hero",     "abilities",
                                     "items",     "events",  "buildings", "league",   "draft",
                                     "wearables", "minimap", "roshan",    "couriers", "neutralitems"};

// Nothing is escaped, so the text must not hold a quote itself.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The indentation, the quoted key padded with spaces to `width`, and the quoted value.
QString keyLine(int indent, const QString &key, int width, const QString &value)
{
    // The padding counts the quotes: "uri" takes 5 of 15 columns and gets 10 spaces. A key that
    // filled the width would touch its value.
    return QString(indent, u' ') + quoted(key).leftJustified(width, u' ') + quoted(value) + QLatin1Char('\n');
}

QString plainLine(int indent, const QString &text)
{
    return QString(indent, u' ') + text + QLatin1Char('\n');
}

} // namespace

QString GsiConstants::configFolderFor(const QString &installFolder)
{
    return installFolder + QLatin1Char('/') + QLatin1String(kCfgRelativePath) + QLatin1Char('/') +
           QLatin1String(kConfigFolderName);
}

QString GsiConstants::configFileFor(const QString &installFolder)
{
    return configFolderFor(installFolder) + QLatin1Char('/') + QLatin1String(kConfigFileName);
}

QStringList GsiConstants::alternativeSteamPaths(const QStringList &homes)
{
    QStringList paths;
    for (const QString &root : SteamLibrary::rootCandidates(homes))
        paths.append(root + QStringLiteral("/steamapps/common/") + QLatin1String(kDefaultInstallDir));
    return paths;
}

QByteArray GsiConstants::gsiConfigContentFor(const QString &token, std::optional<int> port)
{
    // Checked before any text is built: the allowed characters include no quote or line break, so
    // the token cannot end its own value early.
    if (!isValidAuthToken(token))
        throw std::invalid_argument(kInvalidTokenMessage);
    const QString uri = QStringLiteral("http://localhost:%1/").arg(port.value_or(CoachPorts::gsi()));

    QString text;
    text += plainLine(0, quoted(QStringLiteral("Dota 2 Integration Configuration")));
    text += plainLine(0, QStringLiteral("{"));
    text += keyLine(4, QStringLiteral("uri"), 15, uri);
    text += keyLine(4, QStringLiteral("timeout"), 15, QStringLiteral("5.0"));
    text += keyLine(4, QStringLiteral("buffer"), 15, QStringLiteral("0.1"));
    text += keyLine(4, QStringLiteral("throttle"), 15, QStringLiteral("0.1"));
    text += keyLine(4, QStringLiteral("heartbeat"), 15, QStringLiteral("10.0"));
    text += plainLine(4, quoted(QStringLiteral("auth")));
    text += plainLine(4, QStringLiteral("{"));
    text += keyLine(8, QStringLiteral("token"), 15, token);
    text += plainLine(4, QStringLiteral("}"));
    text += plainLine(4, quoted(QStringLiteral("data")));
    text += plainLine(4, QStringLiteral("{"));
    // These keys make 15 of the 30 lines; the others are 2 to open, 5 settings, 4 for auth, 3
    // around the data and 1 to close.
    for (const char *key : kDataKeys)
        text += keyLine(8, QString::fromLatin1(key), 18, QStringLiteral("1"));
    text += plainLine(4, QStringLiteral("}"));
    text += plainLine(0, QStringLiteral("}"));
    return text.toUtf8();
}

bool GsiConstants::isValidAuthToken(const QString &token)
{
    // Anchored on the whole text: a plain "$" would let a trailing line feed into the file.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{16,128}")));
    return form.match(token).hasMatch();
}

std::optional<QString> GsiConstants::readAuthToken(const QString &cfgText)
{
    // The token must be the only entry in the block; with another key beside it, the block does
    // not match. The value's form is not checked here, so a caller that wants to reuse it has to
    // run isValidAuthToken().
    static const QRegularExpression authBlock(
        QStringLiteral(R"re("auth"\s*\{\s*"token"\s*"([^"]*)"\s*\})re"));
    const QRegularExpressionMatch match = authBlock.match(cfgText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace kestrevan
