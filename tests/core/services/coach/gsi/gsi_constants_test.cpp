/*
 * Pins the exact text of the game-state config, the form a token must have, how a token is read
 * back from a config, and the paths built from an install folder or a home. The generated text is
 * compared with a golden file in the source tree, and is also fed to the reader, so that writer
 * and reader cannot drift apart. Content depends on token and port; when no port is passed, the
 * process-wide one from CoachPorts is used, so a test that moves that port must restore it.
 */
#include "core/services/coach/gsi/gsi_constants.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_ports.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevan;

namespace {

// Must equal the token inside the golden file, since the two are compared byte by byte. Its 43
// characters mix both letter cases, digits, an underscore and a hyphen.
const QString kFixedToken = QStringLiteral("Fixed_token-0123456789ABCDEFghijklmnopqrstu");

// Gives an empty array when the file cannot be opened, so a caller should check for that before
// trusting a comparison.
QByteArray golden()
{
    QFile file(QStringLiteral(KESTREVAN_SOURCE_DIR
                              "/tests/core/services/coach/gsi/golden/gamestate_integration_kestrevan.cfg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Puts the process-wide game-state port back when a test moved it.
struct GsiPortRestore {
    // Read when the object is built, so the object has to be declared before the port is changed.
    int saved = CoachPorts::gsi();
    ~GsiPortRestore() { CoachPorts::setGsi(saved); }
};

} // namespace

TEST(GsiConstants, ContentMatchesTheGoldenFileByteForByte)
{
    const QByteArray expected = golden();
    // Stops here when the golden file is missing, rather than reporting a confusing mismatch of
    // contents.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(GsiConstants::gsiConfigContentFor(kFixedToken, 19152), expected);
}

TEST(GsiConstants, ContentTakesTheCurrentGameStatePortUnlessOneIsGiven)
{
    GsiPortRestore restore;
    CoachPorts::setGsi(19152);
    EXPECT_EQ(GsiConstants::gsiConfigContentFor(kFixedToken), golden());
    // The explicit port wins over the 19152 set above. The closing quote and line feed in the
    // searched text also fix how that line ends.
    EXPECT_TRUE(
        GsiConstants::gsiConfigContentFor(kFixedToken, 19160).contains("\"http://localhost:19160/\"\n"));
}

TEST(GsiConstants, ContentRefusesATokenOfTheWrongForm)
{
    // The last two tokens have an allowed length (46 and 43 characters), so their characters alone
    // must get them refused. The quote, line feed and brace would otherwise close the string and
    // the block early and change the structure of the config.
    for (const QString &token : {QString(), QStringLiteral("short"), kFixedToken + QStringLiteral("\"\n}"),
                                 QString(kFixedToken).replace(0, 1, QStringLiteral("+"))}) {
        SCOPED_TRACE(token.toStdString());
        try {
            GsiConstants::gsiConfigContentFor(token, 19151);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "GSI auth token must be 16-128 chars of [A-Za-z0-9_-]");
        }
    }
}

TEST(GsiConstants, TokenForm)
{
    struct Case {
        QString token;
        bool valid;
    };
    // Both limits are tested on either side: 16 and 128 pass, 15 and 129 fail. The row with a
    // trailing line feed guards against a pattern ending in "$", which in Perl-style expressions
    // also matches just before a final line feed.
    const std::vector<Case> cases = {
        {QString(16, u'a'), true},
        {QString(128, u'Z'), true},
        {QStringLiteral("AZaz09_-AZaz09_-"), true},
        {generateLocalToken(), true},
        {QString(15, u'a'), false},
        {QString(129, u'a'), false},
        {QString(), false},
        {QStringLiteral("aaaaaaaaaaaaaaa+"), false},
        {QStringLiteral("aaaaaaaaaaaaaaa/"), false},
        {QStringLiteral("aaaaaaaaaaaaaaaa="), false},
        {QStringLiteral("aaaaaaaaaaaaaaaa\n"), false}, // would end the token's line in the file
        {QStringLiteral("\naaaaaaaaaaaaaaaa"), false},
        {QStringLiteral("aaaaaaaa aaaaaaaa"), false},
        {QStringLiteral("aaaaaaaaaaaaaaaé"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        EXPECT_EQ(GsiConstants::isValidAuthToken(c.token), c.valid);
    }
}

TEST(GsiConstants, ReadsTheTokenOfTheFirstAuthBlock)
{
    struct Case {
        const char *name;
        QString text;
        // No value means that no well-formed block was recognised; an empty string means that the
        // block was there and its token was empty.
        std::optional<QString> token;
    };
    // White space between the parts is optional, but the key is case-sensitive and the block may
    // hold nothing besides the token.
    const std::vector<Case> cases = {
        {"the file we write", QString::fromUtf8(GsiConstants::gsiConfigContentFor(kFixedToken, 19151)),
         kFixedToken},
        {"one line", QStringLiteral(R"("auth"{"token""abc"})"), QStringLiteral("abc")},
        {"tabs and line feeds", QStringLiteral("\"auth\"\n\t{\n\t\t\"token\"\t\"abc\"\n\t}"),
         QStringLiteral("abc")},
        {"empty token", QStringLiteral(R"("auth" { "token" "" })"), QString()},
        {"first of two", QStringLiteral(R"("auth" { "token" "one" } "auth" { "token" "two" })"),
         QStringLiteral("one")},
        {"no auth block", QStringLiteral(R"("uri" "http://localhost:19151/")"), std::nullopt},
        {"a second key in the block", QStringLiteral(R"("auth" { "token" "abc" "x" "y" })"), std::nullopt},
        {"key in capitals", QStringLiteral(R"("AUTH" { "token" "abc" })"), std::nullopt},
        {"unterminated", QStringLiteral(R"("auth" { "token" "abc)"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GsiConstants::readAuthToken(c.text), c.token);
    }
}

TEST(GsiConstants, TheSameTokenAndPortGiveIdenticalFiles)
{
    const QString token = generateLocalToken();
    EXPECT_EQ(GsiConstants::gsiConfigContentFor(token, 19151),
              GsiConstants::gsiConfigContentFor(token, 19151));
    // The port is part of the text, so changing just the port has to change the file.
    EXPECT_NE(GsiConstants::gsiConfigContentFor(token, 19151),
              GsiConstants::gsiConfigContentFor(token, 19152));
}

TEST(GsiConstants, PathsInsideAnInstallFolder)
{
    EXPECT_EQ(GsiConstants::configFileFor(QStringLiteral("/g/dota 2 beta")),
              QStringLiteral(
                  "/g/dota 2 beta/game/dota/cfg/gamestate_integration/gamestate_integration_kestrevan.cfg"));
    // The order is compared as well as the paths, so adding or moving a location means updating
    // this list.
    EXPECT_EQ(
        GsiConstants::alternativeSteamPaths({QStringLiteral("/h")}),
        QStringList({"/h/.local/share/Steam/steamapps/common/dota 2 beta",
                     "/h/.steam/steam/steamapps/common/dota 2 beta",
                     "/h/.steam/root/steamapps/common/dota 2 beta",
                     "/h/.steam/debian-installation/steamapps/common/dota 2 beta",
                     "/h/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/dota 2 beta",
                     "/h/.var/app/com.valvesoftware.Steam/data/Steam/steamapps/common/dota 2 beta",
                     "/h/snap/steam/common/.local/share/Steam/steamapps/common/dota 2 beta"}));
}
