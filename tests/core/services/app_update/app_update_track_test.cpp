/*
 * Checks how the update track is kept under the key "track" in a key-value box and how a change is
 * announced. The track object gets a function that finds the box, not the box itself, so a test
 * can swap boxes or throw as if the store were not open. Reads fall back to "stable" on trouble,
 * while a failed write throws to its caller. The text that is read also picks the manifest path,
 * which ties this setting to the fetcher.
 */
#include "core/services/app_update/app_manifest_fetcher.h"
#include "core/services/app_update/app_update_track.h"
#include "in_memory_key_value_box.h"
#include "wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

TEST(AppUpdateTrack, ReadsTheStoredTrackOrStable)
{
    // A stored text comes back exactly as it is: "Staging " keeps its capital and its blank, and
    // it is the beta test and the URL choice that ignore them. The store-error row holds
    // "staging", so its "stable" can come only from the failed read.
    struct Case {
        const char *name;
        std::optional<QJsonValue> stored;
        bool failReads;
        QString track;
        bool beta;
        QString manifestPath;
    } cases[] = {
        {"absent", std::nullopt, false, "stable", false, "/app/manifest.json"},
        {"empty", QJsonValue(""), false, "stable", false, "/app/manifest.json"},
        {"a number", QJsonValue(1), false, "stable", false, "/app/manifest.json"},
        {"staging with a capital and a blank", QJsonValue("Staging "), false, "Staging ", true,
         "/app/staging/manifest.json"},
        {"stable", QJsonValue("stable"), false, "stable", false, "/app/manifest.json"},
        {"a store error", QJsonValue("staging"), true, "stable", false, "/app/manifest.json"},
    };
    for (const auto &c : cases) {
        InMemoryKeyValueBox box("update_settings");
        if (c.stored)
            box.put("track", *c.stored);
        box.setFailReads(c.failReads);
        // The return type is spelled out because a lambda would otherwise deduce a value, not a
        // reference to this box.
        AppUpdateTrack track([&]() -> KeyValueBox & { return box; });
        EXPECT_EQ(track.read(), c.track) << c.name;
        EXPECT_EQ(track.isBeta(), c.beta) << c.name;
        EXPECT_EQ(appManifestUrlForTrack(track.read(), "https://static.example").path(), c.manifestPath)
            << c.name;
    }

    // Here the lookup of the box throws, not the read; the result is the same fallback.
    AppUpdateTrack closed([]() -> KeyValueBox & { throw std::runtime_error("the store is not open"); });
    EXPECT_EQ(closed.read(), "stable");
}

TEST(AppUpdateTrack, WritesTheTrackAndTellsListeners)
{
    InMemoryKeyValueBox box("update_settings");
    AppUpdateTrack track([&]() -> KeyValueBox & { return box; });
    AppUpdateTrackNotifier *notifier = track.listenable();
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(track.listenable(), notifier) << "one per box";
    QSignalSpy changed(notifier, &AppUpdateTrackNotifier::changed);

    // The flag is stored as a text: true becomes "staging" and false becomes "stable".
    EXPECT_TRUE(settles(track.write(true)));
    EXPECT_EQ(box.get("track"), QJsonValue("staging"));
    EXPECT_TRUE(track.isBeta());
    EXPECT_TRUE(settles(track.write(false)));
    EXPECT_EQ(box.get("track"), QJsonValue("stable"));
    EXPECT_EQ(changed.count(), 2);

    box.setFailWrites(true);
    // The failure is thrown by the call itself, before there is anything to wait for, and no
    // signal may go out for it.
    EXPECT_THROW(track.write(true), InjectedFailure);
    EXPECT_EQ(changed.count(), 2) << "nothing changed";
}

TEST(AppUpdateTrack, TheNotifierFollowsTheBoxInstance)
{
    InMemoryKeyValueBox first("update_settings");
    InMemoryKeyValueBox second("update_settings");
    // Null plays the store that is not open yet; the lookup below then throws.
    KeyValueBox *current = nullptr;
    AppUpdateTrack track([&]() -> KeyValueBox & {
        if (!current)
            throw std::runtime_error("the store is not open");
        return *current;
    });

    // Without a box the caller still gets a usable notifier, so connecting to it needs no null
    // check.
    AppUpdateTrackNotifier *silent = track.listenable();
    QSignalSpy silentSpy(silent, &AppUpdateTrackNotifier::changed);
    current = &first;
    AppUpdateTrackNotifier *onFirst = track.listenable();
    EXPECT_NE(onFirst, silent);
    current = &second;
    AppUpdateTrackNotifier *onSecond = track.listenable();
    QSignalSpy secondSpy(onSecond, &AppUpdateTrackNotifier::changed);
    // The write goes to the box that is current now, so only that box's notifier fires. Listeners
    // have to call listenable() again after the box has changed.
    ASSERT_TRUE(settles(track.write(true)));
    EXPECT_EQ(secondSpy.count(), 1);
    EXPECT_EQ(silentSpy.count(), 0) << "the unreachable box's notifier never fires";
}

TEST(AppUpdateTrack, TheBetaTrackShowsInTheVersion)
{
    struct Case {
        QString track;
        bool beta;
    } cases[] = {{"staging", true}, {" STAGING ", true}, {"stable", false}, {"staging2", false}, {"", false}};
    // The whole text has to match after trimming and case folding, so "staging2" is not beta.
    for (const auto &c : cases)
        EXPECT_EQ(AppUpdateTrack::isBetaTrack(c.track), c.beta) << c.track.toStdString();
    EXPECT_EQ(AppUpdateTrack::displayVersion("1.5.0", true), "1.5.0 Beta");
    EXPECT_EQ(AppUpdateTrack::displayVersion("1.5.0", false), "1.5.0");
}

} // namespace
