/*
 * Checks the manifest parser rule by rule, on the rejecting side by the exact message and on the
 * accepting side by the values that come out. Most cases start from one small valid manifest and
 * change a single thing, so a failure points at a single rule. The edit helpers build on each
 * other, from a field of the linux entry through the platforms object to the whole manifest, and
 * end in the bytes that parse() takes. Bodies are written out by hand where the JSON writer could
 * not produce the text needed.
 */
#include "core/services/app_update/app_release_manifest.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrevan;

namespace {

// Already lower case, so it comes through the parser unchanged and can be compared directly with a
// parsed artifact.
const QString kManifestSha = QString(64, u'a');

QJsonObject releaseEntry(const QString &url = QStringLiteral("https://cdn.example/releases/Kestrevan.zip"))
{
    return QJsonObject{{"url", url}, {"sha256", kManifestSha}, {"size", 1024}};
}

// Holds just the required parts. The optional fields are left out so that their defaults show when
// nothing is edited.
QJsonObject releaseManifest()
{
    return QJsonObject{{"version", "1.5.0"}, {"platforms", QJsonObject{{"linux", releaseEntry()}}}};
}

QByteArray bytesOf(const QJsonObject &json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Each call edits a fresh manifest, so no change leaks from one case into the next.
QByteArray edited(const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject json = releaseManifest();
    edit(json);
    return bytesOf(json);
}

// QJsonObject hands out values by copy, so the platforms object has to be taken out, changed and
// put back; otherwise the edit would be lost. Inserting "linux" replaces the valid entry, while
// "macos" joins it.
QByteArray withPlatform(const QString &name, const QJsonValue &entry)
{
    return edited([&](QJsonObject &json) {
        QJsonObject platforms = json.value("platforms").toObject();
        platforms.insert(name, entry);
        json.insert("platforms", platforms);
    });
}

// An undefined value stands for a field that is absent. A JSON null would be inserted as a value,
// which is a different case.
QByteArray withEntryField(const QString &field, const QJsonValue &value)
{
    QJsonObject entry = releaseEntry();
    if (value.isUndefined())
        entry.remove(field);
    else
        entry.insert(field, value);
    return withPlatform("linux", entry);
}

// No value means that the body was accepted. Just the format exception is caught; an exception of
// another type escapes and fails the test.
std::optional<QString> parseError(const QByteArray &body)
{
    try {
        AppReleaseManifest::parse(body);
    } catch (const AppManifestFormatException &error) {
        return error.message();
    }
    return std::nullopt;
}

TEST(AppReleaseManifest, EachBrokenRuleHasItsMessage)
{
    const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
    // One character short of 64 and all of it valid hex, so nothing but the length can be at
    // fault.
    const QString upperHalf = QString(63, u'a');
    struct Case {
        const char *name;
        QByteArray body;
        QString message;
    } cases[] = {
        {"not JSON", R"({"version":)", "not valid UTF-8 JSON: "},
        {"not UTF-8", "{\"version\":\"1.5.0\xff\"}", "not valid UTF-8 JSON: "},
        {"an array", "[1]", "top level is not an object"},
        {"no version", edited([](QJsonObject &j) { j.remove("version"); }),
         "version is missing or not a string"},
        {"a number as version", edited([](QJsonObject &j) { j.insert("version", 15); }),
         "version is missing or not a string"},
        {"two-part version", edited([](QJsonObject &j) { j.insert("version", "1.5"); }),
         R"(version "1.5" is not a strict x.y.z version)"},
        {"minimum with a build number",
         edited([](QJsonObject &j) { j.insert("min_supported_version", "1.4.0+2"); }),
         R"(min_supported_version "1.4.0+2" is not a strict x.y.z version)"},
        {"minimum not a string", edited([](QJsonObject &j) { j.insert("min_supported_version", 1); }),
         "min_supported_version is missing or not a string"},
        {"notes not a string", edited([](QJsonObject &j) { j.insert("release_notes_url", true); }),
         "release_notes_url is not a string"},
        {"plain-http notes",
         edited([](QJsonObject &j) { j.insert("release_notes_url", "http://example.com/notes"); }),
         R"(release_notes_url "http://example.com/notes" is not an https URL)"},
        {"rollout above 100", edited([](QJsonObject &j) { j.insert("rollout_percent", 101); }),
         "rollout_percent must be an integer 0..100, got 101"},
        {"rollout below 0", edited([](QJsonObject &j) { j.insert("rollout_percent", -1); }),
         "rollout_percent must be an integer 0..100, got -1"},
        {"rollout written as a real", R"({"version":"1.5.0","rollout_percent":100.0,"platforms":{}})",
         "rollout_percent must be an integer 0..100, got 100.0"},
        {"rollout as a text", edited([](QJsonObject &j) { j.insert("rollout_percent", "50"); }),
         "rollout_percent must be an integer 0..100, got 50"},
        {"no platforms", edited([](QJsonObject &j) { j.remove("platforms"); }), "platforms is not an object"},
        {"platforms a list", edited([](QJsonObject &j) { j.insert("platforms", QJsonArray{}); }),
         "platforms is not an object"},
        {"linux a string", withPlatform("linux", "https://cdn.example/k.zip"),
         "platforms.linux is not an object"},
        {"no url", withEntryField("url", absent), "platforms.linux.url missing"},
        {"url not a string", withEntryField("url", 3), "platforms.linux.url missing"},
        {"plain-http url", withEntryField("url", "http://cdn.example/k.zip"),
         R"(platforms.linux.url "http://cdn.example/k.zip" is not an https URL)"},
        {"url without a host", withEntryField("url", "https:///k.zip"),
         R"(platforms.linux.url "https:///k.zip" is not an https URL)"},
        {"short sha256", withEntryField("sha256", upperHalf),
         "platforms.linux.sha256 is not 64 hex characters"},
        {"sha256 not hex", withEntryField("sha256", QString(64, u'g')),
         "platforms.linux.sha256 is not 64 hex characters"},
        {"no sha256", withEntryField("sha256", absent), "platforms.linux.sha256 is not 64 hex characters"},
        {"negative size", withEntryField("size", -1), "platforms.linux.size must be a non-negative integer"},
        {"fractional size", withEntryField("size", 1.5),
         "platforms.linux.size must be a non-negative integer"},
        {"size as a text", withEntryField("size", "10"),
         "platforms.linux.size must be a non-negative integer"},
        {"no size", withEntryField("size", absent), "platforms.linux.size must be a non-negative integer"},
        {"size written as a real",
         R"({"version":"1.5.0","platforms":{"linux":{"url":"https://cdn.example/k.zip","sha256":")" +
             kManifestSha.toLatin1() + R"(","size":10.0}}})",
         "platforms.linux.size must be a non-negative integer"},
        {"a broken windows entry",
         withPlatform("windows", QJsonObject{{"sha256", kManifestSha}, {"size", 1}}),
         "platforms.windows.url missing"},
        {"a broken macos entry", withPlatform("macos", 5), "platforms.macos is not an object"},
    };
    for (const auto &c : cases) {
        const auto message = parseError(c.body);
        // Fatal, because the message is dereferenced below.
        ASSERT_TRUE(message.has_value()) << c.name;
        // An expected message that ends in a blank is a prefix: what follows it is detail about
        // the JSON fault and is left open. Every other message has to match to the last character.
        if (c.message.endsWith(u' '))
            EXPECT_TRUE(message->startsWith(c.message)) << c.name << ": " << message->toStdString();
        else
            EXPECT_EQ(*message, c.message) << c.name;
    }
}

TEST(AppReleaseManifest, OptionalFieldsTakeTheirDefaults)
{
    // A null counts as absent for the rollout, the minimum version and the linux entry, but 0 is a
    // real value: a rollout of 0 stays 0 and does not become 100, and a size of 0 is accepted. An
    // empty notes text gives no URL, where a plain-http one is an error. Upper-case hex in the
    // digest is folded to lower case.
    struct Case {
        const char *name;
        QByteArray body;
        std::function<void(const AppReleaseManifest &)> check;
    } cases[] = {
        {"no rollout", bytesOf(releaseManifest()), [](const auto &m) { EXPECT_EQ(m.rolloutPercent, 100); }},
        {"null rollout", edited([](QJsonObject &j) { j.insert("rollout_percent", QJsonValue::Null); }),
         [](const auto &m) { EXPECT_EQ(m.rolloutPercent, 100); }},
        {"rollout 0", edited([](QJsonObject &j) { j.insert("rollout_percent", 0); }),
         [](const auto &m) { EXPECT_EQ(m.rolloutPercent, 0); }},
        {"empty notes", edited([](QJsonObject &j) { j.insert("release_notes_url", ""); }),
         [](const auto &m) { EXPECT_FALSE(m.releaseNotesUrl.has_value()); }},
        {"https notes and a minimum", edited([](QJsonObject &j) {
             // Both optional fields are set in one manifest, so each is also seen to work beside
             // the other.
             j.insert("release_notes_url", "https://kestrevan.example/notes/1.5.0");
             j.insert("min_supported_version", "1.4.0");
         }),
         [](const auto &m) {
             EXPECT_EQ(m.releaseNotesUrl, QUrl("https://kestrevan.example/notes/1.5.0"));
             EXPECT_EQ(m.minSupportedVersion, (AppVersion{1, 4, 0}));
         }},
        {"null minimum", edited([](QJsonObject &j) { j.insert("min_supported_version", QJsonValue::Null); }),
         [](const auto &m) { EXPECT_FALSE(m.minSupportedVersion.has_value()); }},
        {"upper-case sha256", withEntryField("sha256", QString(64, u'A')),
         [](const auto &m) { EXPECT_EQ(m.artifactFor()->sha256, QString(64, u'a')); }},
        {"size 0", withEntryField("size", 0), [](const auto &m) { EXPECT_EQ(m.artifactFor()->size, 0); }},
        {"no linux entry", withPlatform("macos", releaseEntry()).replace("\"linux\"", "\"freebsd\""),
         [](const auto &m) {
             // The replacement renames the linux key in the finished bytes, which leaves macos and
             // a name the parser does not know. A missing linux entry is no format error; it just
             // yields no artifact.
             EXPECT_FALSE(m.artifactFor().has_value());
             EXPECT_TRUE(m.platforms.contains("macos"));
             EXPECT_FALSE(m.platforms.contains("freebsd")) << "other names are ignored";
         }},
        {"null linux entry", withPlatform("linux", QJsonValue::Null),
         [](const auto &m) { EXPECT_FALSE(m.artifactFor().has_value()); }},
        {"unknown keys", edited([](QJsonObject &j) {
             // The unknown key holds an array, so neither its name nor its type may disturb the
             // parse. The artifact is compared as a whole to show that the known fields are still
             // intact.
             j.insert("channel", QJsonArray{1, 2});
         }),
         [](const auto &m) {
             EXPECT_EQ(m.version, (AppVersion{1, 5, 0}));
             EXPECT_EQ(m.artifactFor(),
                       (AppPlatformArtifact{QUrl("https://cdn.example/releases/Kestrevan.zip"), kManifestSha,
                                            1024}));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A format exception is turned into a failure under the case's name, so the remaining
        // cases still run.
        try {
            c.check(AppReleaseManifest::parse(c.body));
        } catch (const AppManifestFormatException &error) {
            ADD_FAILURE() << error.message().toStdString();
        }
    }
}

TEST(AppReleaseManifest, TheExceptionNamesItselfInItsText)
{
    // toString() puts the type name in front, while message(), used in the tables above, gives the
    // bare text.
    EXPECT_EQ(AppManifestFormatException("platforms is not an object").toString(),
              "AppManifestFormatException: platforms is not an object");
    // fromJson() starts from an object that is already decoded and so skips the checks on bytes
    // and encoding.
    EXPECT_EQ(AppReleaseManifest::fromJson(releaseManifest()).version, (AppVersion{1, 5, 0}));
}

} // namespace
