/*
 * Checks the coach manifest model: reading platform entries, writing them back, comparing the app
 * version with an entry's limits, and describing why a manifest was rejected. Text and number
 * members are strict and throw on a wrong type, while the release date and the downgrade flag
 * quietly fall back. Unset members stay distinct from empty ones through reading and writing,
 * which the version limits rely on.
 */
#include "core/utils/json_errors.h"
#include "data/models/coach_manifest.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Reports malformed JSON as a test failure, since it would otherwise read as an empty object and
// look like a set of defaults. The check does not stop the test, so the empty object is still
// returned.
QJsonObject object(const char *json)
{
    QJsonParseError error;
    const QJsonObject result = QJsonDocument::fromJson(json, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return result;
}

} // namespace

// Fractions are cut, not rounded: 12.9 gives 12. The size is larger than 32 bits can hold, so it
// also guards against a narrower type. An empty max_app_version is kept as a set but empty value,
// not as a missing one.
TEST(CoachPlatformEntry, ReadsEveryMember)
{
    const CoachPlatformEntry entry = CoachPlatformEntry::fromJson(object(R"({
        "version": "1.8.0+12", "min_app_version": "2.0.0", "max_app_version": "",
        "url": "https://cdn.test/coach.zip", "sha256": "ab12", "size_bytes": 123456789012.7,
        "released_at": "2026-03-05T10:00:00Z", "release_notes_url": "https://cdn.test/notes",
        "rollout_pct": 12.9, "allow_downgrade": true})"));
    EXPECT_EQ(entry.version, "1.8.0+12");
    EXPECT_EQ(entry.minAppVersion, "2.0.0");
    EXPECT_EQ(entry.maxAppVersion, "");
    EXPECT_EQ(entry.url, "https://cdn.test/coach.zip");
    EXPECT_EQ(entry.sha256, "ab12");
    EXPECT_EQ(entry.sizeBytes, 123456789012);
    EXPECT_EQ(entry.releasedAt, QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(entry.releaseNotesUrl, "https://cdn.test/notes");
    EXPECT_EQ(entry.rolloutPct, 12);
    EXPECT_TRUE(entry.allowDowngrade);
    EXPECT_TRUE(entry.hasValidVersion());
}

TEST(CoachPlatformEntry, DefaultsAndTolerantMembers)
{
    // Each case brings its own check because the inputs touch different members, which one table
    // of expected values could not express briefly.
    struct Case {
        const char *json;
        std::function<void(const CoachPlatformEntry &)> check;
    };
    // Null reads the same as a missing member: the version is empty, the limit unset and the
    // rollout 100. A release date that is a number or cannot be parsed is left unset, and only the
    // JSON value true allows a downgrade.
    const Case cases[] = {
        {"{}",
         [](const CoachPlatformEntry &e) {
             EXPECT_EQ(e.version, "");
             EXPECT_FALSE(e.minAppVersion);
             EXPECT_EQ(e.sizeBytes, 0);
             EXPECT_EQ(e.rolloutPct, 100);
             EXPECT_FALSE(e.allowDowngrade);
             EXPECT_FALSE(e.releasedAt);
             EXPECT_FALSE(e.hasValidVersion());
         }},
        {R"({"version": null, "min_app_version": null, "rollout_pct": null})",
         [](const CoachPlatformEntry &e) {
             EXPECT_EQ(e.version, "");
             EXPECT_FALSE(e.minAppVersion);
             EXPECT_EQ(e.rolloutPct, 100);
         }},
        {R"({"released_at": ""})", [](const CoachPlatformEntry &e) { EXPECT_FALSE(e.releasedAt); }},
        {R"({"released_at": 1772700000})", [](const CoachPlatformEntry &e) { EXPECT_FALSE(e.releasedAt); }},
        {R"({"released_at": "yesterday"})", [](const CoachPlatformEntry &e) { EXPECT_FALSE(e.releasedAt); }},
        {R"({"allow_downgrade": 1})", [](const CoachPlatformEntry &e) { EXPECT_FALSE(e.allowDowngrade); }},
        {R"({"allow_downgrade": "true"})", [](const CoachPlatformEntry &e) { EXPECT_FALSE(e.allowDowngrade); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(CoachPlatformEntry::fromJson(object(c.json)));
    }
}

// Numbers in quotes are not converted, so "1024" as a size fails just as a number for the version
// does.
TEST(CoachPlatformEntry, AMemberOfTheWrongTypeFailsTheRead)
{
    const char *cases[] = {
        R"({"version": 180})",          R"({"min_app_version": 2})",  R"({"max_app_version": []})",
        R"({"url": {}})",               R"({"sha256": true})",        R"({"release_notes_url": 1})",
        R"({"size_bytes": "1024"})",    R"({"rollout_pct": "50"})",
    };
    for (const char *json : cases)
        EXPECT_THROW(CoachPlatformEntry::fromJson(object(json)), JsonTypeError) << json;
}

// A platform whose value is not an object counts as absent, but inside an object the strict rules
// apply, so a numeric version throws for the whole manifest. The schema is cut from 2.9 to 2, and
// is 0 when missing.
TEST(CoachManifest, ReadsPlatformsAndSchema)
{
    const CoachManifest manifest = CoachManifest::fromJson(object(R"({
        "schema": 2.9, "macos": [1], "windows": "soon",
        "linux": {"version": "1.2.3", "url": "https://cdn.test/l.zip", "sha256": "00"}})"));
    EXPECT_EQ(manifest.schema, 2);
    EXPECT_FALSE(manifest.macos);
    EXPECT_FALSE(manifest.windows);
    // platformEntry() picks the entry for the platform of the build, so this test expects a Linux
    // build, as the key check below confirms. The assert guards the dereference that follows.
    ASSERT_TRUE(manifest.platformEntry());
    EXPECT_EQ(manifest.platformEntry()->version, "1.2.3");
    EXPECT_STREQ(CoachManifest::kPlatformKey, "linux");

    EXPECT_THROW(CoachManifest::fromJson(object(R"({"schema": "2"})")), JsonTypeError);
    EXPECT_THROW(CoachManifest::fromJson(object(R"({"linux": {"version": 1}})")), JsonTypeError);
    EXPECT_EQ(CoachManifest::fromJson(QJsonObject()).schema, 0);
}

// What is unset is left out: the other platforms, the upper limit and the notes link. The lower
// limit is set to an empty string and so is written as "". The rollout appears even at its default
// of 100, while a false downgrade flag does not appear.
TEST(CoachManifest, WritesMembersInTableOrderAndReadsBack)
{
    CoachPlatformEntry entry;
    entry.version = "1.8.0";
    entry.minAppVersion = "";
    entry.url = "https://cdn.test/c.zip";
    entry.sha256 = "ff";
    entry.sizeBytes = 10;
    entry.releasedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    CoachManifest manifest;
    manifest.schema = 1;
    manifest.linux = entry;

    EXPECT_EQ(manifest.toJson().toJson(),
              R"({"schema":1,"linux":{"version":"1.8.0","min_app_version":"","url":"https://cdn.test/c.zip",)"
              R"("sha256":"ff","size_bytes":10,"released_at":"2026-01-02T03:04:05.000Z","rollout_pct":100}})");

    // Sets the members skipped above, so that all ten are written and both the round trip and the
    // key order cover the full entry.
    entry.allowDowngrade = true;
    entry.maxAppVersion = "3.0.0";
    entry.releaseNotesUrl = "https://cdn.test/n";
    const CoachPlatformEntry back = CoachPlatformEntry::fromJson(entry.toJson().toJsonObject());
    // Comparing the written bytes checks every written member at once, including a member lost on
    // reading.
    EXPECT_EQ(back.toJson().toJson(), entry.toJson().toJson());
    EXPECT_EQ(entry.toJson().keys(),
              (QStringList{"version", "min_app_version", "max_app_version", "url", "sha256", "size_bytes",
                           "released_at", "release_notes_url", "rollout_pct", "allow_downgrade"}));
}

TEST(CoachPlatformEntry, GatesTheAppVersion)
{
    struct Case {
        std::optional<QString> min;
        std::optional<QString> max;
        QString app;
        CoachAppGate gate;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "1.0.0", CoachAppGate::Eligible},
        {"2.0.0", std::nullopt, "1.9.0+5", CoachAppGate::AppTooOld},
        {"2.3.0", std::nullopt, "2.3.0+41", CoachAppGate::Eligible},
        {std::nullopt, "2.3.0", "2.3.0+41", CoachAppGate::AppTooNew},
        {std::nullopt, "2.3.0", "2.3.0", CoachAppGate::Eligible},
        {"", "", "0.0.1", CoachAppGate::Eligible},
        {"junk", std::nullopt, "0.0.0", CoachAppGate::Eligible},
        {std::nullopt, "junk", "0.0.1", CoachAppGate::AppTooNew},
        {std::nullopt, "junk", "not a version", CoachAppGate::Eligible},
    };
    for (const Case &c : cases) {
        CoachPlatformEntry entry;
        entry.version = "1.8.0";
        entry.minAppVersion = c.min;
        entry.maxAppVersion = c.max;
        EXPECT_EQ(entry.appGate(c.app), c.gate) << c.app.toStdString();
        // Ties the short yes-or-no check to the gate, so the two cannot drift apart.
        EXPECT_EQ(entry.isEligibleForApp(c.app), c.gate == CoachAppGate::Eligible);
    }
}

TEST(CoachPlatformEntry, DescribesTheGate)
{
    CoachPlatformEntry entry;
    entry.version = "1.8.0";
    EXPECT_EQ(entry.describeAppGate("1.9.0+5"), "Coach 1.8.0 accepts app 1.9.0+5");
    entry.minAppVersion = "2.0.0";
    EXPECT_EQ(entry.describeAppGate("1.9.0+5"), "Coach 1.8.0 requires app >= 2.0.0 (have 1.9.0+5)");
    // Clears the lower limit first so that just one limit fails: 1.9.0 is below 2.0.0 and also
    // above 1.5.0, and with both set the message would depend on which is checked first.
    entry.minAppVersion.reset();
    entry.maxAppVersion = "1.5.0";
    EXPECT_EQ(entry.describeAppGate("1.9.0+5"), "Coach 1.8.0 is pinned to app <= 1.5.0 (have 1.9.0+5)");
}

// A missing signature header is reported as an error and a mismatch only as a warning. The
// fingerprint is a fixed pair of group and reason with no varying data, so equal rejections give
// equal fingerprints.
TEST(CoachManifestRejection, CarriesMessageReasonLevelAndFingerprint)
{
    EXPECT_EQ(coachManifestRejectionMessage(CoachManifestRejection::SignatureHeaderMissing),
              "Coach manifest signature header missing");
    EXPECT_EQ(coachManifestRejectionLevel(CoachManifestRejection::SignatureHeaderMissing), RejectionReportLevel::Error);
    EXPECT_EQ(coachManifestRejectionFingerprint(CoachManifestRejection::SignatureHeaderMissing),
              (QStringList{"coach_manifest", "signature_header_missing"}));
    EXPECT_EQ(coachManifestRejectionMessage(CoachManifestRejection::SignatureMismatch),
              "Coach manifest signature mismatch");
    EXPECT_EQ(coachManifestRejectionLevel(CoachManifestRejection::SignatureMismatch), RejectionReportLevel::Warning);
    EXPECT_EQ(coachManifestRejectionFingerprint(CoachManifestRejection::SignatureMismatch),
              (QStringList{"coach_manifest", "signature_mismatch"}));
}
