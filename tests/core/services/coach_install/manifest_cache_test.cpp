/*
 * Checks how a fetched manifest is kept between runs: the text envelope it is stored in, the rules
 * for discarding an envelope, and CoachManifestSource, which fetches, persists, reloads and hands
 * out the manifest. The fixture's boxes outlive the sources made in a test, so a second source
 * stands for a later start-up that sees only what the first one stored. A reloaded manifest must
 * be readable, from the same app version, at most a day old and still match its signature. The
 * last tests cover failing storage, track choice and waiting for a manifest.
 */
#include "coach_manifest_test_support.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/coach_install/manifest_cache.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "wait.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QString kEnvelopeKey = QString::fromLatin1(CoachManifestCache::kEnvelopeKey);

TEST(CacheEnvelope, WritesItsMembersInOrderAndReadsBackOnlyWhatIsWellFormed)
{
    // A local time without a zone: the envelope writes no offset, so it is read back as local
    // time. The 250 ms must survive the round trip.
    const QDateTime at = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250));
    const QString text = encodeCacheEnvelope("1.2.3+45", at, "{\"schema\":1}", "ab12");
    EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object().keys().size(), 5);
    // QJsonObject sorts its keys, so the order of the members can be checked only on the text
    // itself.
    EXPECT_EQ(text, R"({"v":1,"body":"{\"schema\":1}","sig":"ab12","at":"2026-03-05T14:07:09.250","app":"1.2.3+45"})");

    const auto decoded = decodeCacheEnvelope(text);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->at, at);
    EXPECT_EQ(decoded->body, "{\"schema\":1}");
    EXPECT_EQ(decoded->signature, "ab12");
    EXPECT_EQ(decoded->app, "1.2.3+45");

    // A missing or null signature still decodes, which lets the discard rules name it "unsigned"
    // instead of "envelope_unreadable". A signature of another type makes the envelope unreadable.
    struct Case {
        const char *name;
        QJsonValue stored;
        bool readable;
    } cases[] = {
        {"no signature member", R"({"v":1,"body":"b","at":"2026-03-05T14:07:09","app":""})", true},
        {"a null signature", R"({"v":1,"body":"b","sig":null,"at":"2026-03-05T14:07:09","app":""})", true},
        {"not a text", QJsonValue(7), false},
        {"not JSON", "{v:1", false},
        {"an array", "[1]", false},
        {"another version", R"({"v":2,"body":"b","sig":"s","at":"2026-03-05T14:07:09","app":""})", false},
        {"a body that is not a text", R"({"v":1,"body":{},"sig":"s","at":"2026-03-05T14:07:09","app":""})", false},
        {"a time that does not parse", R"({"v":1,"body":"b","sig":"s","at":"yesterday","app":""})", false},
        {"no app", R"({"v":1,"body":"b","sig":"s","at":"2026-03-05T14:07:09"})", false},
        {"a numeric signature", R"({"v":1,"body":"b","sig":5,"at":"2026-03-05T14:07:09","app":""})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeCacheEnvelope(c.stored).has_value(), c.readable) << c.name;
}

TEST(CacheEnvelope, TheFirstDiscardRuleThatApplies)
{
    const QDateTime at = QDateTime::currentDateTime();
    const QString signed_ = encodeCacheEnvelope("1.0.0+1", at, "b", "s");
    const QString unsigned_ = R"({"v":1,"body":"b","at":"2026-03-05T14:07:09","app":"1.0.0+1"})";
    // Undefined stands for a key that is not in the box, as opposed to a stored value that cannot
    // be read.
    const QJsonValue none(QJsonValue::Undefined);
    // The order of the rules shows where two could apply. With legacy keys present, an unreadable
    // envelope is still reported as unreadable, and a good one is kept. "legacy_layout" is the
    // answer only when there is no envelope at all, and nothing stored at all is no reason to
    // discard.
    struct Case {
        bool legacy;
        QJsonValue stored;
        std::optional<QString> reason;
    } cases[] = {
        {true, "garbage", "envelope_unreadable"},
        {false, unsigned_, "unsigned"},
        {false, encodeCacheEnvelope("0.9.0+1", at, "b", "s"), "other_app"},
        {true, none, "legacy_layout"},
        {false, none, std::nullopt},
        {true, signed_, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cacheDiscardReason("1.0.0+1", c.legacy, true, c.stored), c.reason)
            << c.reason.value_or("none").toStdString();
}

// The cache as the updater uses it: filled from a real fetch on the loopback static host, read back
// by a later start-up on the manual clock.
class ManifestCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The two tracks serve different versions, 1.4.0 and 2.0.0, so the version a source holds
        // tells which manifest it fetched.
        server.route("GET", "/coach/manifest.json", signedManifest(body));
        server.route("GET", "/coach/staging/manifest.json", signedManifest(manifestBody("2.0.0")));
    }

    // Sources made here share the fixture's boxes and reports but hold their own manifest. Passing
    // another version makes a source that writes its envelope as a different build of the app
    // would.
    std::unique_ptr<CoachManifestSource> makeSource(const QString &appVersion = "1.2.3+45")
    {
        CoachManifestSource::Dependencies deps;
        deps.coachUpdaterBox = [this]() -> KeyValueBox & { return coachUpdater; };
        deps.updateSettingsBox = [this]() -> KeyValueBox & { return updateSettings; };
        deps.reports = &reports;
        deps.staticContentBaseUrl = server.url("/").toString();
        deps.readAppVersion = [appVersion] { return appVersion; };
        return std::make_unique<CoachManifestSource>(deps);
    }

    // A check's fetch followed by its cache write.
    void fetchAndPersist(CoachManifestSource &source)
    {
        QObject context;
        bool done = false;
        // The callback's value is ignored because the source keeps the manifest itself. Persisting
        // has to wait for the callback, since before it there is nothing fetched to write.
        source.fetchManifest(&context, [&](const auto &) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        source.persistCachedManifest();
    }

    QJsonObject storedEnvelope() const
    {
        const auto value = coachUpdater.get(kEnvelopeKey);
        // A missing envelope gives an empty object, so the member checks fail in the calling test
        // instead of reading an absent value.
        return value ? QJsonDocument::fromJson(value->toString().toUtf8()).object() : QJsonObject();
    }

    ManualClock clock;
    ScopedClockOverride useClock{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    InMemoryKeyValueBox coachUpdater{"coach_updater"};
    InMemoryKeyValueBox updateSettings{"update_settings"};
    RecordingManifestReports reports;
    // Cyrillic notes make the body non-ASCII, so the signature matches after a reload only if the
    // cached text turns back into the same UTF-8 bytes.
    const QByteArray body = manifestBody("1.4.0", "Примечания к выпуску");
};

TEST_F(ManifestCacheTest, AGoodFetchIsCachedSignedAndTheLegacyKeysGo)
{
    // Keys of the older layout, which a good fetch must remove when it writes the single envelope.
    coachUpdater.put("cached_manifest", "old");
    coachUpdater.put("cached_manifest_sig", "old");
    auto source = makeSource();
    fetchAndPersist(*source);

    const QJsonObject envelope = storedEnvelope();
    EXPECT_EQ(envelope.value("body").toString().toUtf8(), body);
    EXPECT_EQ(envelope.value("sig").toString().toUtf8(), signManifest(body));
    EXPECT_EQ(envelope.value("app").toString(), "1.2.3+45");
    EXPECT_FALSE(coachUpdater.contains("cached_manifest"));
    EXPECT_FALSE(coachUpdater.contains("cached_manifest_sig"));
    ASSERT_TRUE(source->entry().has_value());
    EXPECT_EQ(source->entry()->version, "1.4.0");
}

TEST_F(ManifestCacheTest, AnEnvelopeExactlyADayOldIsUsedAndOneASecondOlderIsIgnoredButKept)
{
    fetchAndPersist(*makeSource());

    // The age limit includes its end: at 24 hours the envelope is used, at 24 hours and one second
    // it is not. A new source is made for both checks, so a manifest already in memory cannot
    // answer for the cache.
    clock.advance(24h);
    auto dayOld = makeSource();
    dayOld->loadCachedManifest();
    ASSERT_TRUE(dayOld->manifest().has_value()) << "a non-ASCII body re-verifies from the cache";
    EXPECT_EQ(dayOld->entry()->version, "1.4.0");

    clock.advance(1s);
    auto older = makeSource();
    older->loadCachedManifest();
    EXPECT_FALSE(older->manifest().has_value());
    EXPECT_TRUE(coachUpdater.contains(kEnvelopeKey)) << "kept until the next good fetch overwrites it";
    // Being too old is no rejection, so it leaves neither a report nor a breadcrumb, unlike the
    // discards tested below.
    EXPECT_TRUE(reports.reports.isEmpty());
    EXPECT_TRUE(reports.breadcrumbs.isEmpty());
}

TEST_F(ManifestCacheTest, ATamperedCacheIsReportedAndDeleted)
{
    fetchAndPersist(*makeSource());
    QJsonObject envelope = storedEnvelope();
    // Only the body changes. Signature, time and app version stay valid, so the envelope passes
    // the other rules and fails just where the signature is checked against the body.
    envelope.insert("body", QString::fromUtf8(manifestBody("9.9.9")));
    // The member order does not matter to the reader; only the signature over the body does.
    coachUpdater.put(kEnvelopeKey, QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact)));
    // A leftover legacy key shows that the deletion takes the old layout along with the envelope.
    coachUpdater.put("cached_manifest_at", "old");

    auto source = makeSource();
    source->loadCachedManifest();
    EXPECT_FALSE(source->manifest().has_value());
    EXPECT_FALSE(coachUpdater.contains(kEnvelopeKey));
    EXPECT_FALSE(coachUpdater.contains("cached_manifest_at"));
    ASSERT_EQ(reports.reports.size(), 1);
    EXPECT_EQ(reports.reports[0].message, "Coach cached manifest signature mismatch");
    EXPECT_EQ(reports.reports[0].level, RejectionReportLevel::Warning);
    EXPECT_EQ(reports.reports[0].fingerprint, QStringList({"coach_manifest", "cache_signature_mismatch"}));
    EXPECT_EQ(reports.reports[0].tags.value("coach_updater"), "cache_signature_mismatch");
}

TEST_F(ManifestCacheTest, ACacheOfTheWrongKindIsDiscardedWithItsReason)
{
    struct Case {
        const char *reason;
        std::function<void()> store;
    } cases[] = {
        {"other_app", [&] { fetchAndPersist(*makeSource("1.2.2+44")); }},
        {"unsigned",
         [&] {
             // The time is the manual clock's present, so age cannot be the cause. It is written
             // as local time without an offset, the form the envelope uses.
             coachUpdater.put(kEnvelopeKey, QString(R"({"v":1,"body":"{}","at":"%1","app":"1.2.3+45"})")
                                                .arg(clock.wallNow().toLocalTime().toString(Qt::ISODate)));
         }},
        {"legacy_layout", [&] { coachUpdater.put("cached_manifest", "old"); }},
        {"envelope_unreadable", [&] { coachUpdater.put(kEnvelopeKey, "{"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // Storage and breadcrumbs start empty for this case, so the single breadcrumb and the
        // empty box afterwards belong to it alone.
        coachUpdater.clear();
        reports.breadcrumbs.clear();
        c.store();
        auto source = makeSource();
        source->loadCachedManifest();
        EXPECT_FALSE(source->manifest().has_value());
        EXPECT_TRUE(coachUpdater.keys().isEmpty());
        ASSERT_EQ(reports.breadcrumbs.size(), 1);
        EXPECT_EQ(reports.breadcrumbs[0].message, "cached manifest discarded");
        // The reason is read by position, so it has to stay the first pair of the breadcrumb's
        // data.
        EXPECT_EQ(reports.breadcrumbs[0].data.value(0).second, c.reason);
    }
    // These discards leave breadcrumbs only. A signature that fails on a cached body is the case
    // that sends a report.
    EXPECT_TRUE(reports.reports.isEmpty());
}

TEST_F(ManifestCacheTest, AStoreThatFailsIsPrintedAndIgnored)
{
    auto source = makeSource();
    // The write failure has to stay inside persistCachedManifest(): the fetch before it succeeded,
    // and its manifest must remain usable for this run.
    coachUpdater.setFailWrites(true);
    fetchAndPersist(*source);
    EXPECT_TRUE(source->manifest().has_value()) << "the fetch still holds its manifest";
    coachUpdater.setFailWrites(false);
    // Now reading fails instead. Loading must end with no manifest, as it would with an empty
    // cache, and not pass the error on to start-up.
    coachUpdater.setFailReads(true);
    auto next = makeSource();
    next->loadCachedManifest();
    EXPECT_FALSE(next->manifest().has_value());
}

TEST_F(ManifestCacheTest, TheTrackPicksTheManifestAndProductionIsAlwaysAtHand)
{
    // The track is stored with a capital, as in the resolveTrack() cases, and must still select
    // the staging url.
    updateSettings.put("coach_binary_track", "Staging");
    auto source = makeSource();
    EXPECT_FALSE(source->isOnProductionManifest());
    fetchAndPersist(*source);
    EXPECT_EQ(source->entry()->version, "2.0.0");

    QObject context;
    // The outer optional is set when the callback runs, the inner one when a manifest came with
    // it.
    std::optional<std::optional<CoachManifest>> production;
    source->fetchProductionManifest(&context, [&](const auto &m) { production = m; });
    ASSERT_TRUE(waitUntil([&] { return production.has_value(); }));
    ASSERT_TRUE(production->has_value());
    EXPECT_EQ((*production)->platformEntry()->version, "1.4.0");
    EXPECT_EQ(source->entry()->version, "2.0.0") << "the production fetch holds nothing";
    // The one request is the explicit production fetch, so the staging fetch did not touch the
    // production path.
    EXPECT_EQ(server.requestCount("/coach/manifest.json"), 1);
}

TEST_F(ManifestCacheTest, WaitForManifestAnswersAtOnceOrWithTheSignalOrAfterThirtySeconds)
{
    QObject context;
    auto wait = [&](CoachManifestSource &source) {
        // The result is shared with the callback because this lambda returns while the wait is
        // still open; a reference to a local would dangle. The outer optional again means
        // "answered", the inner one "with a manifest".
        auto result = std::make_shared<std::optional<std::optional<CoachManifest>>>();
        source.waitForManifest(&context, [result](const auto &m) { *result = m; });
        return result;
    };

    auto fresh = makeSource();
    auto beforeInit = wait(*fresh);
    drainEvents();
    ASSERT_TRUE(beforeInit->has_value()) << "before the signal exists the answer is none, at once";
    EXPECT_FALSE(beforeInit->value().has_value());

    fresh->createManifestSignal();
    auto timedOut = wait(*fresh);
    // The limit is 30 seconds to the millisecond: at 29,999 ms the wait is still open, and one
    // more ends it with no manifest.
    advanceSettling(clock, 29'999ms);
    EXPECT_FALSE(timedOut->has_value());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(timedOut->has_value());
    EXPECT_FALSE(timedOut->value().has_value());

    // Waits on the same signal that the previous wait timed out on. That timeout ended one wait
    // only and left the signal open for later ones.
    auto signalled = wait(*fresh);
    fetchAndPersist(*fresh);
    // The signal is completed after the fetch, because the waiting callback is given the manifest
    // the source holds.
    fresh->completeManifestSignal();
    drainEvents();
    ASSERT_TRUE(signalled->has_value());
    ASSERT_TRUE(signalled->value().has_value());
    EXPECT_EQ(signalled->value()->platformEntry()->version, "1.4.0");

    auto cached = makeSource();
    // Reads the envelope that fetchAndPersist() wrote just above. The app version is the same and
    // the manual clock has not moved since, so it is accepted. The signal is created but never
    // completed, so the answer can come only from the held manifest.
    cached->loadCachedManifest();
    cached->createManifestSignal();
    auto atOnce = wait(*cached);
    drainEvents();
    ASSERT_TRUE(atOnce->has_value()) << "a held cached manifest is the answer at once";
    EXPECT_TRUE(atOnce->value().has_value());
}

} // namespace
