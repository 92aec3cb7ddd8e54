/*
 * Pins down the behaviour of StorageService method by method: its defaults, the box and key behind
 * each value, how it treats mistyped values, and what happens when a box fails. The fixture gives
 * the store a factory for memory boxes and remembers a pointer to each one, so a test can put raw
 * values in, call the store, then look at keys, write counts and recorded error reports. Large
 * tables hold one row per operation and a loop below them applies the same checks to each row.
 * Boxes exist only once initialize() has run, so tests that touch them call it first.
 */
#include "core/services/storage_service.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "temp_dir.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A store whose boxes live in memory, so tests can arrange values and switch failures on.
class StorageServiceTest : public ::testing::Test {
protected:
    // Only builds the store; no box exists yet. The factory runs later, inside initialize(), and
    // notes the order of the openings and a pointer to each box. It captures this, which is sound
    // because the store is a member of the same fixture.
    StorageServiceTest()
    {
        StorageService::Options options;
        options.directory = dir.path();
        options.openBox = [this](const QString &, const QString &name) {
            openOrder.append(name);
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            // The store takes ownership of the box, so this pointer is valid for as long as the
            // store keeps it open.
            boxes[name] = box.get();
            return box;
        };
        storage = std::make_unique<StorageService>(errors, options);
    }

    // Throws std::out_of_range for a name that was not opened, which includes any name before
    // initialize().
    InMemoryKeyValueBox &box(const QString &name) { return *boxes.at(name); }
    // Returns a copy, so a list taken here stays as it was even if errors is reset afterwards.
    QList<RecordingErrorSink::Error> reports() const { return errors.errors; }
    // The newest value the store gave a custom key.
    std::optional<QJsonValue> customKey(const QString &key) const
    {
        // Walks backwards, so with "k1" and then "k2" recorded under the same key the answer is
        // "k2".
        for (auto it = errors.customKeys.crbegin(); it != errors.customKeys.crend(); ++it)
            if (it->first == key)
                return it->second;
        return std::nullopt;
    }

    // errors and dir come before storage in this list, so they are built first and destroyed last.
    // The store writes its reports into this very object, which is why tests reset it by
    // assignment and do not replace it.
    RecordingErrorSink errors;
    TempDir dir;
    QStringList openOrder;
    std::map<QString, InMemoryKeyValueBox *> boxes;
    std::unique_ptr<StorageService> storage;
};

} // namespace

// Covers the time before initialize(), when callers may already ask for settings. Reads have to
// answer with a default, writes have to be dropped without an exception or a report, and the three
// accessors that return a box have to throw because there is no box to refer to.
TEST_F(StorageServiceTest, BeforeInitializeGettersGiveDefaultsAndSettersDoNothing)
{
    StorageService &s = *storage;
    EXPECT_TRUE(s.autoHideDuringMatches());
    EXPECT_FALSE(s.coachInBotLobbies());
    EXPECT_TRUE(s.matchLogAutoUpload());
    EXPECT_FALSE(s.isGsiConfigured());
    EXPECT_EQ(s.uiScale(), std::nullopt);
    EXPECT_EQ(s.getCachedString("k"), std::nullopt);
    EXPECT_EQ(s.getHotkeyBindings(), std::nullopt);
    EXPECT_FALSE(s.isTelemetrySelected());
    EXPECT_FALSE(s.isEulaAcceptedForSteamId("765"));
    EXPECT_EQ(s.getAuthSteamId(), std::nullopt);
    // These two setters return a bool, so here the caller does learn that nothing was stored.
    EXPECT_FALSE(s.setGsiAuthToken("tok"));
    EXPECT_FALSE(s.setCoachBinaryTrack("staging"));

    s.setAutoHideDuringMatches(false);
    s.cacheString("k", "v");
    s.markGsiConfigured("/x", "/y");
    s.saveAuthMetadata("uid", "765");
    s.clearCache();
    s.clearAuthSession();
    s.purgeLegacyAuthSecrets();
    s.saveHotkeyBindings(HotkeyBindingModel::defaultBindings());
    s.setCoachInBotLobbies(true);
    s.setMatchLogAutoUpload(false);
    s.clearMatchLogAutoUpload();
    s.setUiScale(1.5);
    // Passing nullopt takes the deleting branch of setUiScale, which needs its own check that it
    // copes without a box.
    s.setUiScale(std::nullopt);
    s.setWelcomeTourCompleted(true);
    s.setWelcomeTourMode("guided");
    s.setWelcomeTourPausedAtSessionEnd(true);
    s.setWelcomeTourSessionEndSeen(true);
    s.setTelemetrySelected(true);
    s.clearTelemetrySelected();
    s.acceptEulaForSteamId("765");
    s.resetEulaForSteamId("765");
    s.markSignupCompleteForSteamId("765");
    s.clearSignupCompleteForSteamId("765");
    s.removeCached("k");
    EXPECT_TRUE(boxes.empty()); // nothing was opened, so nothing can have been written
    EXPECT_TRUE(reports().isEmpty());
    // A reference cannot stand for "nothing", so these accessors treat an early call as a
    // programming error.
    EXPECT_THROW(s.coachUpdaterBox(), std::logic_error);
    EXPECT_THROW(s.updateGuardBox(), std::logic_error);
    EXPECT_THROW(s.updateSettingsBox(), std::logic_error);
}

// One table serves two states: a store that is not initialized, and one that is open but holds no
// values. Both have to give the same answers, so a caller cannot notice from a default which of
// the two it met.
TEST_F(StorageServiceTest, EveryReadGivesItsDefaultBeforeInitializeAndOnAnEmptyStore)
{
    // Reduces an optional to present or absent, since the value itself does not matter here. An
    // invalid QVariant is not equal to QVariant(false), so a missing value cannot pass for a
    // stored false.
    auto opt = [](const auto &value) { return value ? QVariant(true) : QVariant(); };
    struct Case {
        const char *read;
        std::function<QVariant(StorageService &)> call;
        QVariant expected; // invalid QVariant stands for "nothing"
    };
    const Case cases[] = {
        {"autoHideDuringMatches", [](auto &s) { return QVariant(s.autoHideDuringMatches()); }, true},
        {"coachInBotLobbies", [](auto &s) { return QVariant(s.coachInBotLobbies()); }, false},
        {"matchLogAutoUpload", [](auto &s) { return QVariant(s.matchLogAutoUpload()); }, true},
        {"gsiAuthToken", [&](auto &s) { return opt(s.gsiAuthToken()); }, {}},
        {"isGsiConfigured", [](auto &s) { return QVariant(s.isGsiConfigured()); }, false},
        {"gsiConfigPath", [&](auto &s) { return opt(s.gsiConfigPath()); }, {}},
        {"dotaInstallPath", [&](auto &s) { return opt(s.dotaInstallPath()); }, {}},
        {"getGsiSetupDate", [&](auto &s) { return opt(s.getGsiSetupDate()); }, {}},
        {"uiScale", [&](auto &s) { return opt(s.uiScale()); }, {}},
        {"getHotkeyBindings", [&](auto &s) { return opt(s.getHotkeyBindings()); }, {}},
        {"isWelcomeTourCompleted", [](auto &s) { return QVariant(s.isWelcomeTourCompleted()); }, false},
        {"welcomeTourMode", [&](auto &s) { return opt(s.welcomeTourMode()); }, {}},
        {"isWelcomeTourPausedAtSessionEnd",
         [](auto &s) { return QVariant(s.isWelcomeTourPausedAtSessionEnd()); }, false},
        {"isWelcomeTourSessionEndSeen", [](auto &s) { return QVariant(s.isWelcomeTourSessionEndSeen()); },
         false},
        {"isTelemetrySelected", [](auto &s) { return QVariant(s.isTelemetrySelected()); }, false},
        {"isEulaAcceptedForSteamId", [](auto &s) { return QVariant(s.isEulaAcceptedForSteamId("765")); },
         false},
        {"isSignupCompleteForSteamId", [](auto &s) { return QVariant(s.isSignupCompleteForSteamId("765")); },
         false},
        {"getAuthSteamId", [&](auto &s) { return opt(s.getAuthSteamId()); }, {}},
        {"getAuthFirebaseUid", [&](auto &s) { return opt(s.getAuthFirebaseUid()); }, {}},
        {"legacyAuthApiKey", [&](auto &s) { return opt(s.legacyAuthApiKey()); }, {}},
        {"legacyAuthFirebaseToken", [&](auto &s) { return opt(s.legacyAuthFirebaseToken()); }, {}},
        {"getCachedString", [&](auto &s) { return opt(s.getCachedString("k")); }, {}},
        {"voiceVolume", [&](auto &s) { return opt(s.voiceVolume()); }, {}},
        {"analyticsDistinctId", [&](auto &s) { return opt(s.analyticsDistinctId()); }, {}},
        {"coachBinaryTrack", [&](auto &s) { return opt(s.coachBinaryTrack()); }, {}},
    };
    // The order matters: the same store is used for both rounds, and once initialized it stays so.
    for (const bool initialized : {false, true}) {
        if (initialized)
            storage->initialize();
        for (const Case &c : cases) {
            EXPECT_EQ(c.call(*storage), c.expected) << c.read << (initialized ? " on an empty store" : "");
        }
    }
    // A missing value is normal, so falling back to a default must not produce an error report.
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(StorageServiceTest, InitializeOpensEveryBoxInOrderOnce)
{
    // The second call has to be a no-op. If it opened the boxes again, openOrder would hold
    // fourteen names and not the seven listed below.
    storage->initialize();
    storage->initialize();
    EXPECT_EQ(openOrder, (QStringList{"gsi_box", "cache_box", "eula_box", "auth_box", "coach_updater",
                                      "update_guard", "update_settings"}));
    EXPECT_TRUE(storage->isInitialized());
    // The three accessors must each lead to their own box; a mix-up would put one component's
    // values in another's file.
    EXPECT_EQ(storage->coachUpdaterBox().name(), "coach_updater");
    EXPECT_EQ(storage->updateGuardBox().name(), "update_guard");
    EXPECT_EQ(storage->updateSettingsBox().name(), "update_settings");
    // The lock is a real file in the store's folder even though the boxes live in memory.
    EXPECT_TRUE(QFile::exists(dir.filePath("kestrevan.lock")));
}

// Puts raw JSON values into a box, past the store's setters, and checks what the matching read
// makes of them. That is how a value of the wrong type can get there at all.
TEST_F(StorageServiceTest, TypedReadsApplyTheirDefaultsToMissingAndMistypedValues)
{
    storage->initialize();
    using Read = std::function<QVariant(StorageService &)>;
    struct Case {
        const char *box;
        // The key as it is stored on disk. Spelling it out here makes the test fail if the store
        // starts to look under a different name.
        const char *key;
        std::optional<QJsonValue> stored; // nullopt: absent
        Read read;
        QVariant expected; // invalid QVariant stands for "nothing"
    };
    // Carries the stored value along, unlike the helper of the same name in the previous test,
    // because here the content is compared too.
    auto opt = [](const auto &value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    // Each lambda wraps one read so that several rows can share it. Those with an optional result
    // go through opt; the booleans are wrapped directly because they always have a value.
    const Read uiScale = [&](StorageService &s) { return opt(s.uiScale()); };
    const Read token = [&](StorageService &s) { return opt(s.gsiAuthToken()); };
    const Read tourMode = [&](StorageService &s) { return opt(s.welcomeTourMode()); };
    const Read steamId = [&](StorageService &s) { return opt(s.getAuthSteamId()); };
    const Read cached = [&](StorageService &s) { return opt(s.getCachedString("feature")); };
    const Read autoHide = [](StorageService &s) { return QVariant(s.autoHideDuringMatches()); };
    const Read matchLog = [](StorageService &s) { return QVariant(s.matchLogAutoUpload()); };
    const Read botLobbies = [](StorageService &s) { return QVariant(s.coachInBotLobbies()); };
    const Read tourDone = [](StorageService &s) { return QVariant(s.isWelcomeTourCompleted()); };
    const Read signup = [](StorageService &s) { return QVariant(s.isSignupCompleteForSteamId("765")); };
    const Read configPath = [&](StorageService &s) { return opt(s.gsiConfigPath()); };
    const Read installPath = [&](StorageService &s) { return opt(s.dotaInstallPath()); };
    const Read setupDate = [&](StorageService &s) { return opt(s.getGsiSetupDate()); };
    const Read tourPaused = [](StorageService &s) { return QVariant(s.isWelcomeTourPausedAtSessionEnd()); };
    const Read tourSeen = [](StorageService &s) { return QVariant(s.isWelcomeTourSessionEndSeen()); };
    const Read telemetry = [](StorageService &s) { return QVariant(s.isTelemetrySelected()); };
    const Read eula = [](StorageService &s) { return QVariant(s.isEulaAcceptedForSteamId("765")); };
    const Read firebaseUid = [&](StorageService &s) { return opt(s.getAuthFirebaseUid()); };
    const Read volume = [&](StorageService &s) { return opt(s.voiceVolume()); };
    const Read distinctId = [&](StorageService &s) { return opt(s.analyticsDistinctId()); };
    const Read track = [&](StorageService &s) { return opt(s.coachBinaryTrack()); };

    // The rows show that reads differ in what they accept. A UI scale must be a number above zero:
    // 0, -1.5 and the text "1.2" give nothing, while 2 gives 2.0. Booleans must be real JSON
    // booleans, so the text "false" leaves auto-hide at its default of true. An empty string
    // counts as absent for the token, the account ids and the update track, but is returned as it
    // is for the config path, the tour mode and cached strings.
    const Case cases[] = {
        {"gsi_box", "ui_scale", std::nullopt, uiScale, QVariant()},
        {"gsi_box", "ui_scale", QJsonValue(0), uiScale, QVariant()},
        {"gsi_box", "ui_scale", QJsonValue(-1.5), uiScale, QVariant()},
        {"gsi_box", "ui_scale", QJsonValue("1.2"), uiScale, QVariant()},
        {"gsi_box", "ui_scale", QJsonValue(2), uiScale, QVariant(2.0)},
        {"gsi_box", "ui_scale", QJsonValue(1.25), uiScale, QVariant(1.25)},
        {"gsi_box", "gsi_auth_token", QJsonValue(""), token, QVariant()},
        {"gsi_box", "gsi_auth_token", QJsonValue(7), token, QVariant()},
        {"gsi_box", "gsi_auth_token", QJsonValue("tok"), token, QVariant(QString("tok"))},
        {"gsi_box", "auto_hide_during_matches", QJsonValue("false"), autoHide, QVariant(true)},
        {"gsi_box", "auto_hide_during_matches", QJsonValue(false), autoHide, QVariant(false)},
        {"gsi_box", "match_log_auto_upload", std::nullopt, matchLog, QVariant(true)},
        {"gsi_box", "coach_in_bot_lobbies", QJsonValue(true), botLobbies, QVariant(true)},
        {"cache_box", "welcome_tour_completed", QJsonValue("true"), tourDone, QVariant(false)},
        {"cache_box", "welcome_tour_completed", QJsonValue(true), tourDone, QVariant(true)},
        {"cache_box", "welcome_tour_mode", QJsonValue(3), tourMode, QVariant()},
        {"cache_box", "welcome_tour_mode", QJsonValue("guided"), tourMode, QVariant(QString("guided"))},
        {"eula_box", "signup_complete_765", QJsonValue(1), signup, QVariant(false)},
        {"auth_box", "steam_id", QJsonValue(""), steamId, QVariant()},
        {"auth_box", "steam_id", QJsonValue("765"), steamId, QVariant(QString("765"))},
        {"gsi_box", "match_log_auto_upload", QJsonValue(false), matchLog, QVariant(false)},
        {"gsi_box", "gsi_config_path", QJsonValue(""), configPath, QVariant(QString(""))},
        {"gsi_box", "gsi_config_path", QJsonValue("/c"), configPath, QVariant(QString("/c"))},
        {"gsi_box", "dota_install_path", QJsonValue("/d"), installPath, QVariant(QString("/d"))},
        {"gsi_box", "dota_install_path", QJsonValue(true), installPath, QVariant()},
        {"gsi_box", "gsi_setup_date", QJsonValue("2024-01-02"), setupDate, QVariant(QString("2024-01-02"))},
        {"cache_box", "welcome_tour_mode", QJsonValue(""), tourMode, QVariant(QString(""))},
        {"cache_box", "welcome_tour_paused_at_session_end", QJsonValue(true), tourPaused, QVariant(true)},
        {"cache_box", "welcome_tour_session_end_seen", QJsonValue(true), tourSeen, QVariant(true)},
        {"eula_box", "telemetry_selected", QJsonValue(true), telemetry, QVariant(true)},
        {"eula_box", "telemetry_selected", QJsonValue("true"), telemetry, QVariant(false)},
        {"eula_box", "eula_accepted_765", QJsonValue(true), eula, QVariant(true)},
        {"eula_box", "signup_complete_765", QJsonValue(true), signup, QVariant(true)},
        {"auth_box", "firebase_uid", QJsonValue("uid"), firebaseUid, QVariant(QString("uid"))},
        {"auth_box", "firebase_uid", QJsonValue(""), firebaseUid, QVariant()},
        {"cache_box", "feature", QJsonValue(""), cached, QVariant(QString(""))},
        {"cache_box", "feature", QJsonValue(QJsonObject{{"a", 1}}), cached, QVariant()},
        {"cache_box", "feature", QJsonValue("{\"a\":1}"), cached, QVariant(QString("{\"a\":1}"))},
        {"cache_box", "kestro_volume", QJsonValue("35"), volume, QVariant(QString("35"))},
        {"cache_box", "kestro_volume", QJsonValue(35), volume, QVariant()},
        {"cache_box", "posthog_distinct_id", QJsonValue("id-1"), distinctId, QVariant(QString("id-1"))},
        {"update_settings", "coach_binary_track", QJsonValue("Staging"), track, QVariant(QString("Staging"))},
        {"update_settings", "coach_binary_track", QJsonValue(""), track, QVariant()},
        {"update_settings", "coach_binary_track", QJsonValue(7), track, QVariant()},
    };
    for (const Case &c : cases) {
        // Without this, the value of the previous row would remain, and a row with an absent value
        // would read that one. For example, the match-log row that expects the default could meet
        // an earlier false.
        box(c.box).clear();
        if (c.stored)
            box(c.box).put(c.key, *c.stored);
        EXPECT_EQ(c.read(*storage), c.expected)
            << c.key << " stored as "
            << (c.stored ? c.stored->toVariant().toString().toStdString() : "absent");
    }
}

// Each write lands on its own key in its own box, in the shape the reads expect, and touches
// no other box: the files of earlier versions must stay readable.
TEST_F(StorageServiceTest, EveryWriteStoresItsOwnKeyInItsOwnBox)
{
    // Needed before the loop below, which goes through the map of opened boxes; before this call
    // that map is empty.
    storage->initialize();
    struct Case {
        // Used only in the trace that names a failing row. The call itself is in the next field.
        const char *write;
        std::function<void(StorageService &)> call;
        const char *box;
        const char *key;
        std::optional<QJsonValue> before; // arranged first; nullopt: absent
        std::optional<QJsonValue> after;  // nullopt: deleted
    };
    const auto absent = std::nullopt;
    // A row checks one key. Methods that write several keys, such as markGsiConfigured and
    // saveAuthMetadata, therefore appear once per key. Rows that expect a deletion put a value in
    // place first, since a delete of something absent would prove nothing. The row with a uid of
    // nullopt shows that saving without one removes the old uid.
    const Case cases[] = {
        {"setAutoHideDuringMatches", [](auto &s) { s.setAutoHideDuringMatches(false); }, "gsi_box",
         "auto_hide_during_matches", absent, QJsonValue(false)},
        {"setCoachInBotLobbies", [](auto &s) { s.setCoachInBotLobbies(true); }, "gsi_box",
         "coach_in_bot_lobbies", absent, QJsonValue(true)},
        {"setMatchLogAutoUpload", [](auto &s) { s.setMatchLogAutoUpload(false); }, "gsi_box",
         "match_log_auto_upload", absent, QJsonValue(false)},
        {"clearMatchLogAutoUpload", [](auto &s) { s.clearMatchLogAutoUpload(); }, "gsi_box",
         "match_log_auto_upload", QJsonValue(false), absent},
        {"setGsiAuthToken", [](auto &s) { s.setGsiAuthToken("tok"); }, "gsi_box", "gsi_auth_token", absent,
         QJsonValue("tok")},
        {"markGsiConfigured", [](auto &s) { s.markGsiConfigured("/c", "/d"); }, "gsi_box", "gsi_configured",
         absent, QJsonValue(true)},
        {"markGsiConfigured", [](auto &s) { s.markGsiConfigured("/c", "/d"); }, "gsi_box", "gsi_config_path",
         absent, QJsonValue("/c")},
        {"markGsiConfigured", [](auto &s) { s.markGsiConfigured("/c", "/d"); }, "gsi_box",
         "dota_install_path", absent, QJsonValue("/d")},
        {"setUiScale", [](auto &s) { s.setUiScale(1.5); }, "gsi_box", "ui_scale", absent, QJsonValue(1.5)},
        {"setUiScale", [](auto &s) { s.setUiScale(std::nullopt); }, "gsi_box", "ui_scale", QJsonValue(2),
         absent},
        {"setWelcomeTourCompleted", [](auto &s) { s.setWelcomeTourCompleted(true); }, "cache_box",
         "welcome_tour_completed", absent, QJsonValue(true)},
        {"setWelcomeTourMode", [](auto &s) { s.setWelcomeTourMode("guided"); }, "cache_box",
         "welcome_tour_mode", absent, QJsonValue("guided")},
        {"setWelcomeTourPausedAtSessionEnd", [](auto &s) { s.setWelcomeTourPausedAtSessionEnd(true); },
         "cache_box", "welcome_tour_paused_at_session_end", absent, QJsonValue(true)},
        {"setWelcomeTourSessionEndSeen", [](auto &s) { s.setWelcomeTourSessionEndSeen(true); }, "cache_box",
         "welcome_tour_session_end_seen", absent, QJsonValue(true)},
        {"cacheString", [](auto &s) { s.cacheString("feature", "v"); }, "cache_box", "feature", absent,
         QJsonValue("v")},
        {"removeCached", [](auto &s) { s.removeCached("feature"); }, "cache_box", "feature", QJsonValue("v"),
         absent},
        {"setTelemetrySelected", [](auto &s) { s.setTelemetrySelected(true); }, "eula_box",
         "telemetry_selected", absent, QJsonValue(true)},
        {"clearTelemetrySelected", [](auto &s) { s.clearTelemetrySelected(); }, "eula_box",
         "telemetry_selected", QJsonValue(true), absent},
        {"acceptEulaForSteamId", [](auto &s) { s.acceptEulaForSteamId("765"); }, "eula_box",
         "eula_accepted_765", absent, QJsonValue(true)},
        {"resetEulaForSteamId", [](auto &s) { s.resetEulaForSteamId("765"); }, "eula_box",
         "eula_accepted_765", QJsonValue(true), absent},
        {"markSignupCompleteForSteamId", [](auto &s) { s.markSignupCompleteForSteamId("765"); }, "eula_box",
         "signup_complete_765", absent, QJsonValue(true)},
        {"clearSignupCompleteForSteamId", [](auto &s) { s.clearSignupCompleteForSteamId("765"); }, "eula_box",
         "signup_complete_765", QJsonValue(true), absent},
        {"saveAuthMetadata", [](auto &s) { s.saveAuthMetadata("uid", "765"); }, "auth_box", "steam_id",
         absent, QJsonValue("765")},
        {"saveAuthMetadata", [](auto &s) { s.saveAuthMetadata("uid", "765"); }, "auth_box", "firebase_uid",
         absent, QJsonValue("uid")},
        {"saveAuthMetadata", [](auto &s) { s.saveAuthMetadata(std::nullopt, "765"); }, "auth_box",
         "firebase_uid", QJsonValue("uid"), absent},
        {"setAnalyticsDistinctId", [](auto &s) { s.setAnalyticsDistinctId("id-1"); }, "cache_box",
         "posthog_distinct_id", absent, QJsonValue("id-1")},
        {"setCoachBinaryTrack", [](auto &s) { s.setCoachBinaryTrack("staging"); }, "update_settings",
         "coach_binary_track", QJsonValue("production"), QJsonValue("staging")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.write) + " " + c.key);
        std::map<QString, int> writesBefore;
        // All boxes are emptied, not just the one under test, so that values from earlier rows
        // cannot make this one pass.
        for (auto &[name, b] : boxes) {
            b->clear();
            if (c.before && name == c.box)
                b->put(c.key, *c.before);
            // Taken after the clear and the arranged value, so that only writes made by the call
            // itself can change the count.
            writesBefore[name] = b->writeCount();
        }
        c.call(*storage);
        // get() gives nullopt for a missing key, so the same comparison covers both a stored value
        // and a deletion.
        EXPECT_EQ(box(c.box).get(c.key), c.after);
        for (auto &[name, b] : boxes) {
            // The row's own box is left out, because a call may write more there than the one key
            // that is checked; markGsiConfigured stores at least three.
            if (name != c.box) {
                EXPECT_EQ(b->writeCount(), writesBefore[name]) << name.toStdString();
            }
        }
    }
    EXPECT_TRUE(reports().isEmpty());
}

// How each operation behaves when its box fails: report and rethrow, report and carry on,
// quietly use the default, or let the failure through unreported.
TEST_F(StorageServiceTest, FailuresAreHandledOperationByOperation)
{
    storage->initialize();
    // Two questions decide the value: does the caller see an exception, and does the error sink
    // get a report? ReportRethrow means both, ReportReturn only the report, Propagate only the
    // exception, and DefaultNoReport neither. The loop below derives its checks from these
    // answers.
    enum class Expect { ReportRethrow, ReportReturn, DefaultNoReport, Propagate };
    struct Case {
        // The name expected in the report, which need not be the method that is called.
        // voiceVolume() and analyticsDistinctId() read through the feature cache, so their
        // failures appear as getCachedString.
        const char *operation;
        const char *box;
        // True makes the reads of the named box fail, false makes its writes fail. A row never has
        // both.
        bool failReads;
        std::function<QVariant(StorageService &)> call;
        Expect expect;
        // Compared only if the call returns. For a method without a result, and for an optional
        // that is empty, this is an invalid QVariant.
        QVariant result = {}; // what a call that returns normally gives
        // The key that the report has to name under "cache_key". Left out for operations that do
        // not go through the feature cache, and the loop then expects no such entry at all.
        std::optional<QString> cacheKey = std::nullopt;
    };
    auto opt = [](const auto &value) { return value ? QVariant(true) : QVariant(); };
    // The rule belongs to the operation, not to the box. In the eula box, a failing
    // setTelemetrySelected is reported and rethrown, a failing clearTelemetrySelected is reported
    // and swallowed, and a failing isTelemetrySelected goes through unreported. When adding a
    // method, choose its row by what its callers need to learn.
    const Case cases[] = {
        {"cacheString",
         "cache_box",
         false,
         [](auto &s) {
             s.cacheString("k1", "v");
             return QVariant();
         },
         Expect::ReportRethrow,
         {},
         "k1"},
        {"clearCache", "cache_box", false,
         [](auto &s) {
             // Clearing the whole cache rethrows, whereas removeCached, which deletes a single
             // key, only reports.
             s.clearCache();
             return QVariant();
         },
         Expect::ReportRethrow},
        {"setUiScale", "gsi_box", false,
         [](auto &s) {
             s.setUiScale(1.5);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"setAutoHideDuringMatches", "gsi_box", false,
         [](auto &s) {
             s.setAutoHideDuringMatches(false);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"setCoachInBotLobbies", "gsi_box", false,
         [](auto &s) {
             s.setCoachInBotLobbies(true);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"setMatchLogAutoUpload", "gsi_box", false,
         [](auto &s) {
             s.setMatchLogAutoUpload(false);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"setTelemetrySelected", "eula_box", false,
         [](auto &s) {
             s.setTelemetrySelected(true);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"setWelcomeTourCompleted", "cache_box", false,
         [](auto &s) {
             s.setWelcomeTourCompleted(true);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"setWelcomeTourPausedAtSessionEnd", "cache_box", false,
         [](auto &s) {
             s.setWelcomeTourPausedAtSessionEnd(true);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"setWelcomeTourSessionEndSeen", "cache_box", false,
         [](auto &s) {
             s.setWelcomeTourSessionEndSeen(true);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"saveHotkeyBindings", "gsi_box", false,
         [](auto &s) {
             s.saveHotkeyBindings(HotkeyBindingModel::defaultBindings());
             return QVariant();
         },
         Expect::ReportRethrow},
        {"markGsiConfigured", "gsi_box", false,
         [](auto &s) {
             s.markGsiConfigured("/c", "/d");
             return QVariant();
         },
         Expect::ReportRethrow},
        {"saveAuthMetadata", "auth_box", false,
         [](auto &s) {
             s.saveAuthMetadata("uid", "765");
             return QVariant();
         },
         Expect::ReportRethrow},
        {"purgeLegacyAuthSecrets", "auth_box", false,
         [](auto &s) {
             s.purgeLegacyAuthSecrets();
             return QVariant();
         },
         Expect::ReportRethrow},

        {"removeCached",
         "cache_box",
         false,
         [](auto &s) {
             // Here the caller carries on as if the key were gone, but the report still names it.
             s.removeCached("k2");
             return QVariant();
         },
         Expect::ReportReturn,
         {},
         "k2"},
        {"clearAuthSession", "auth_box", false,
         [](auto &s) {
             // Sign-out must not throw at its caller even when its very first box refuses the
             // write.
             s.clearAuthSession();
             return QVariant();
         },
         Expect::ReportReturn},
        {"clearTelemetrySelected", "eula_box", false,
         [](auto &s) {
             s.clearTelemetrySelected();
             return QVariant();
         },
         Expect::ReportReturn},
        {"clearMatchLogAutoUpload", "gsi_box", false,
         [](auto &s) {
             s.clearMatchLogAutoUpload();
             return QVariant();
         },
         Expect::ReportReturn},
        {"setWelcomeTourMode", "cache_box", false,
         [](auto &s) {
             // The exception among the tour setters: the three that store flags rethrow, while
             // this one reports and returns.
             s.setWelcomeTourMode("guided");
             return QVariant();
         },
         Expect::ReportReturn},
        {"setGsiAuthToken", "gsi_box", false, [](auto &s) { return QVariant(s.setGsiAuthToken("tok")); },
         Expect::ReportReturn, false},
        {"getCachedString",
         "cache_box",
         true,
         [&](auto &s) { return opt(s.getCachedString("k3")); },
         Expect::ReportReturn,
         {},
         "k3"},
        {"getHotkeyBindings", "gsi_box", true, [&](auto &s) { return opt(s.getHotkeyBindings()); },
         Expect::ReportReturn},
        // Values other parts keep in the feature cache are read and written under its rules.
        {"getCachedString", "cache_box", true, [&](auto &s) { return opt(s.analyticsDistinctId()); },
         Expect::ReportReturn, {}, "posthog_distinct_id"},
        {"getCachedString", "cache_box", true, [&](auto &s) { return opt(s.voiceVolume()); },
         Expect::ReportReturn, {}, "kestro_volume"},
        {"cacheString", "cache_box", false,
         [](auto &s) {
             // Ends in cacheString, so it takes over that method's name in the report, its rethrow
             // and its key entry.
             s.setAnalyticsDistinctId("id-1");
             return QVariant();
         },
         Expect::ReportRethrow, {}, "posthog_distinct_id"},

        {"autoHideDuringMatches", "gsi_box", true,
         [](auto &s) { return QVariant(s.autoHideDuringMatches()); }, Expect::DefaultNoReport, true},
        {"coachInBotLobbies", "gsi_box", true, [](auto &s) { return QVariant(s.coachInBotLobbies()); },
         Expect::DefaultNoReport, false},
        {"matchLogAutoUpload", "gsi_box", true, [](auto &s) { return QVariant(s.matchLogAutoUpload()); },
         Expect::DefaultNoReport, true},
        {"uiScale", "gsi_box", true, [&](auto &s) { return opt(s.uiScale()); }, Expect::DefaultNoReport},
        // A failing track is for the settings row to tell the user; nothing is reported.
        {"coachBinaryTrack", "update_settings", true, [&](auto &s) { return opt(s.coachBinaryTrack()); },
         Expect::DefaultNoReport},
        {"setCoachBinaryTrack", "update_settings", false,
         [](auto &s) { return QVariant(s.setCoachBinaryTrack("staging")); }, Expect::DefaultNoReport, false},

        {"isEulaAcceptedForSteamId", "eula_box", true,
         [](auto &s) { return QVariant(s.isEulaAcceptedForSteamId("765")); }, Expect::Propagate},
        {"acceptEulaForSteamId", "eula_box", false,
         [](auto &s) {
             // Failures around the accepted agreement reach the caller as they are, for reading,
             // setting and resetting alike. A default in their place could make an unreadable
             // answer look like a refusal.
             s.acceptEulaForSteamId("765");
             return QVariant();
         },
         Expect::Propagate},
        {"markSignupCompleteForSteamId", "eula_box", false,
         [](auto &s) {
             s.markSignupCompleteForSteamId("765");
             return QVariant();
         },
         Expect::Propagate},
        {"isTelemetrySelected", "eula_box", true, [](auto &s) { return QVariant(s.isTelemetrySelected()); },
         Expect::Propagate},
        {"gsiAuthToken", "gsi_box", true, [&](auto &s) { return opt(s.gsiAuthToken()); }, Expect::Propagate},
        {"isGsiConfigured", "gsi_box", true, [](auto &s) { return QVariant(s.isGsiConfigured()); },
         Expect::Propagate},
        {"getAuthSteamId", "auth_box", true, [&](auto &s) { return opt(s.getAuthSteamId()); },
         Expect::Propagate},
        {"isWelcomeTourCompleted", "cache_box", true,
         [](auto &s) { return QVariant(s.isWelcomeTourCompleted()); }, Expect::Propagate},
        {"welcomeTourMode", "cache_box", true, [&](auto &s) { return opt(s.welcomeTourMode()); },
         Expect::Propagate},
        {"isWelcomeTourPausedAtSessionEnd", "cache_box", true,
         [](auto &s) { return QVariant(s.isWelcomeTourPausedAtSessionEnd()); }, Expect::Propagate},
        {"isWelcomeTourSessionEndSeen", "cache_box", true,
         [](auto &s) { return QVariant(s.isWelcomeTourSessionEndSeen()); }, Expect::Propagate},
        {"gsiConfigPath", "gsi_box", true, [&](auto &s) { return opt(s.gsiConfigPath()); },
         Expect::Propagate},
        {"dotaInstallPath", "gsi_box", true, [&](auto &s) { return opt(s.dotaInstallPath()); },
         Expect::Propagate},
        {"getGsiSetupDate", "gsi_box", true, [&](auto &s) { return opt(s.getGsiSetupDate()); },
         Expect::Propagate},
        {"isSignupCompleteForSteamId", "eula_box", true,
         [](auto &s) { return QVariant(s.isSignupCompleteForSteamId("765")); }, Expect::Propagate},
        {"resetEulaForSteamId", "eula_box", false,
         [](auto &s) {
             s.resetEulaForSteamId("765");
             return QVariant();
         },
         Expect::Propagate},
        {"clearSignupCompleteForSteamId", "eula_box", false,
         [](auto &s) {
             s.clearSignupCompleteForSteamId("765");
             return QVariant();
         },
         Expect::Propagate},
        {"getAuthFirebaseUid", "auth_box", true, [&](auto &s) { return opt(s.getAuthFirebaseUid()); },
         Expect::Propagate},
        {"legacyAuthApiKey", "auth_box", true, [&](auto &s) { return opt(s.legacyAuthApiKey()); },
         Expect::Propagate},
        {"legacyAuthFirebaseToken", "auth_box", true,
         [&](auto &s) { return opt(s.legacyAuthFirebaseToken()); }, Expect::Propagate},
        // The deleting branches of two writes follow the write's own rule.
        {"setUiScale", "gsi_box", false,
         [](auto &s) {
             s.setUiScale(std::nullopt);
             return QVariant();
         },
         Expect::ReportRethrow},
        {"saveAuthMetadata", "auth_box", false,
         [](auto &s) {
             s.saveAuthMetadata(std::nullopt, "765");
             return QVariant();
         },
         Expect::ReportRethrow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        // Drops the reports and custom keys of earlier rows. Otherwise recorded.last() or an old
        // "cache_key" could satisfy the checks for a row that recorded nothing.
        errors = RecordingErrorSink();
        for (auto &[name, b] : boxes) {
            // Sets both switches on every box, so the failure of the previous row is turned off in
            // the same pass that turns on the new one. For a cache_box row with failReads true,
            // only the reads of cache_box fail.
            b->setFailReads(c.failReads && name == c.box);
            b->setFailWrites(!c.failReads && name == c.box);
        }
        QVariant result;
        bool threw = false;
        try {
            result = c.call(*storage);
        } catch (const InjectedFailure &) {
            threw = true;
        }
        const bool rethrows = c.expect == Expect::ReportRethrow || c.expect == Expect::Propagate;
        EXPECT_EQ(threw, rethrows);
        if (!rethrows) {
            EXPECT_EQ(result, c.result);
        }
        const bool reported = c.expect == Expect::ReportRethrow || c.expect == Expect::ReportReturn;
        const auto recorded = reports();
        if (reported) {
            // Has to be an ASSERT, because last() on an empty list is not allowed.
            ASSERT_FALSE(recorded.isEmpty());
            EXPECT_EQ(recorded.last().reason,
                      QStringLiteral("Local Storage Error - StorageService.") + c.operation);
            // The report must carry the text of the underlying failure and not just the name of
            // the operation.
            EXPECT_TRUE(recorded.last().error.contains("injected"));
            // The trace starts in the operation, not in the reporting helpers.
            EXPECT_TRUE(recorded.last()
                            .stackTrace.section('\n', 0, 0)
                            .contains(QStringLiteral("StorageService::") + c.operation))
                << recorded.last().stackTrace.toStdString();
        } else {
            // Holds for DefaultNoReport and for Propagate: in the first case nobody is told, in
            // the second the caller gets the exception and decides.
            EXPECT_TRUE(recorded.isEmpty());
        }
        if (c.cacheKey) {
            EXPECT_EQ(customKey("cache_key"), QJsonValue(*c.cacheKey));
        } else {
            EXPECT_EQ(customKey("cache_key"), std::nullopt);
        }
    }
}

// The stored flag alone is not enough. isGsiConfigured() also looks for the config file, so its
// answer can change without a write to the store, for instance after a game update removes the
// file.
TEST_F(StorageServiceTest, GsiConfiguredNeedsTheConfigFileToExistNow)
{
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    storage->initialize();
    // A real file in the temporary folder, since the check goes to the file system and not to a
    // box.
    const QString config = dir.write("cfg/gamestate_integration_kestrevan.cfg", "x");

    storage->markGsiConfigured(config, "/games/dota");
    EXPECT_TRUE(storage->isGsiConfigured());
    EXPECT_EQ(storage->gsiConfigPath(), config);
    EXPECT_EQ(storage->getDotaInstallPath(), QString("/games/dota"));
    const QString date = storage->getGsiSetupDate().value_or(QString());
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}$)").match(date).hasMatch())
        << date.toStdString();
    // The stored text has six decimals, but ISODateWithMs is used for three. Twenty-three
    // characters are ten for the date, one for the T, eight for the time, one for the point and
    // three for the milliseconds. The text has no zone, so Qt reads it as local time, and toUTC()
    // makes it comparable with the clock.
    EXPECT_EQ(QDateTime::fromString(date.left(23), Qt::ISODateWithMs).toUTC(), clock.wallNow());

    // From here on gsi_configured is still true in the box; just the file is missing.
    QFile::remove(config);
    EXPECT_FALSE(storage->isGsiConfigured());
    // An empty path has to give false as well, although the typed read hands it out as a present
    // value.
    box("gsi_box").put("gsi_config_path", "");
    EXPECT_FALSE(storage->isGsiConfigured());
}

// The account id becomes the end of the key, as in eula_accepted_765. With an empty id the key
// would be the bare prefix, one flag shared by all callers without an account, so such calls must
// neither write nor find anything.
TEST_F(StorageServiceTest, PerAccountFlagsIgnoreAnEmptyId)
{
    storage->initialize();
    InMemoryKeyValueBox &eula = box("eula_box");
    const int writes = eula.writeCount();
    storage->acceptEulaForSteamId("");
    storage->markSignupCompleteForSteamId("");
    storage->clearSignupCompleteForSteamId("");
    // Comparing the count and not the keys also catches a write that is undone later or a delete
    // that finds nothing.
    EXPECT_EQ(eula.writeCount(), writes);
    EXPECT_FALSE(storage->isEulaAcceptedForSteamId(""));
    EXPECT_FALSE(storage->isEulaAcceptedForSteamId(QString()));

    storage->acceptEulaForSteamId("765");
    storage->markSignupCompleteForSteamId("765");
    EXPECT_TRUE(storage->isEulaAcceptedForSteamId("765"));
    // Acceptance by 765 must not carry over to another account on the same machine.
    EXPECT_FALSE(storage->isEulaAcceptedForSteamId("766"));
    EXPECT_TRUE(storage->isSignupCompleteForSteamId("765"));
    storage->resetEulaForSteamId("765");
    storage->clearSignupCompleteForSteamId("765");
    EXPECT_FALSE(storage->isEulaAcceptedForSteamId("765"));
    EXPECT_FALSE(storage->isSignupCompleteForSteamId("765"));
    // Resetting deletes the keys; it does not leave false values behind.
    EXPECT_TRUE(eula.keys().isEmpty());
}

TEST_F(StorageServiceTest, AuthMetadataAndLegacySecrets)
{
    storage->initialize();
    InMemoryKeyValueBox &auth = box("auth_box");
    storage->saveAuthMetadata("uid-1", "765");
    EXPECT_EQ(storage->getAuthFirebaseUid(), QString("uid-1"));
    // An empty uid is handled like a missing one and deletes the stored uid. Otherwise uid-1 of
    // the previous account would stay next to the new id 766.
    storage->saveAuthMetadata(QString(""), "766");
    EXPECT_EQ(storage->getAuthSteamId(), QString("766"));
    EXPECT_FALSE(auth.contains("firebase_uid"));

    // Purging with nothing to purge only compacts.
    int writes = auth.writeCount();
    storage->purgeLegacyAuthSecrets();
    EXPECT_EQ(auth.writeCount(), writes);
    // An exact count: the two saves above did not compact the box, and the purge did so once.
    EXPECT_EQ(auth.compactCount(), 1);

    // Placed straight in the box to stand for entries that an earlier version left there.
    auth.put("api_key", "legacy-key");
    auth.put("firebase_token", "");
    EXPECT_EQ(storage->legacyAuthApiKey(), QString("legacy-key"));
    EXPECT_EQ(storage->legacyAuthFirebaseToken(), std::nullopt); // empty reads as nothing
    writes = auth.writeCount();
    storage->purgeLegacyAuthSecrets();
    EXPECT_EQ(auth.writeCount(), writes + 1); // one delete for both keys
    // The empty firebase_token is gone too, even though its read already gave nothing, so the
    // purge goes by the key and not by its value. The account id is no secret and remains.
    EXPECT_EQ(auth.keys(), QStringList{"steam_id"});
    // The purge compacts again after the delete. Where a box is an append-style file, a deleted
    // value may remain in it until it is compacted.
    EXPECT_EQ(auth.compactCount(), 2);
}

// Sign-out treats each box differently. The auth box is emptied, the cache is reduced to two keys,
// the eula box loses its telemetry choice but keeps the accepted agreement, and the settings in
// gsi_box stay. The tour flag goes here, although the clean-up on quit preserves it.
TEST_F(StorageServiceTest, SignOutKeepsOnlyTheDistinctIdAndTheVolume)
{
    storage->initialize();
    storage->saveAuthMetadata("uid", "765");
    storage->setTelemetrySelected(true);
    storage->acceptEulaForSteamId("765");
    storage->setAutoHideDuringMatches(false);
    storage->cacheString("posthog_distinct_id", "anon-1");
    storage->cacheString("kestro_volume", "70");
    storage->cacheString("game_analysis_42", "{}");
    storage->cacheString("static_data:meta", "{}");
    storage->setWelcomeTourCompleted(true);

    storage->clearAuthSession();
    EXPECT_EQ(box("cache_box").keys(), (QStringList{"kestro_volume", "posthog_distinct_id"}));
    EXPECT_EQ(storage->getCachedString("posthog_distinct_id"), QString("anon-1"));
    EXPECT_TRUE(box("auth_box").keys().isEmpty());
    // At least one, because the requirement is that the box gets compacted, not how often.
    EXPECT_GE(box("auth_box").compactCount(), 1);
    EXPECT_FALSE(box("eula_box").contains("telemetry_selected"));
    // The agreement belongs to the account id, so signing in again as 765 need not ask for it a
    // second time.
    EXPECT_TRUE(storage->isEulaAcceptedForSteamId("765"));
    EXPECT_FALSE(storage->autoHideDuringMatches());

    // Empty values are not written back.
    storage->cacheString("kestro_volume", "");
    storage->clearAuthSession();
    // The volume was present but empty, so it is dropped with the rest, while the distinct id
    // survives a second sign-out as well.
    EXPECT_EQ(box("cache_box").keys(), QStringList{"posthog_distinct_id"});
    EXPECT_TRUE(reports().isEmpty());
}

// Shows the order of the steps: the auth box and the telemetry choice are dealt with before the
// cache. A failure in the cache step can therefore no longer bring back the account data.
TEST_F(StorageServiceTest, AFailedSignOutStepStopsTheRestButKeepsWhatWasCleared)
{
    storage->initialize();
    storage->saveAuthMetadata("uid", "765");
    storage->setTelemetrySelected(true);
    storage->cacheString("game_analysis_42", "{}");
    // Failing reads are enough to stop this step, since the values to keep have to be read before
    // the cache is cleared.
    box("cache_box").setFailReads(true);

    EXPECT_NO_THROW(storage->clearAuthSession());
    EXPECT_TRUE(box("auth_box").keys().isEmpty());
    EXPECT_FALSE(box("eula_box").contains("telemetry_selected"));
    // Has to come before the next read. With the failure still on, getCachedString would give
    // nothing and add a report of its own, and the count of one below would be wrong.
    box("cache_box").setFailReads(false);
    // The cache was not cleared without its preserved values having been read, so nothing in it is
    // lost.
    EXPECT_EQ(storage->getCachedString("game_analysis_42"), QString("{}"));
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(reports()[0].reason, QStringLiteral("Local Storage Error - StorageService.clearAuthSession"));
}

TEST_F(StorageServiceTest, HotkeyBindingsRoundTripAndBadTextIsReported)
{
    storage->initialize();
    // Changes one binding so that the round trip cannot pass by merely returning the defaults.
    const auto model = HotkeyBindingModel::defaultBindings().copyWithBinding("3", SingleHotkey({"alt"}, "q"));
    storage->saveHotkeyBindings(model);
    EXPECT_EQ(storage->getHotkeyBindings(), model);
    // The bindings are stored as JSON text under a single key, inside an object that repeats the
    // key's name. Comparing the beginning fixes the layout, with modifiers ahead of key; a
    // QJsonObject would sort them the other way round.
    EXPECT_TRUE(box("gsi_box")
                    .get("hotkey_bindings")
                    ->toString()
                    .startsWith(R"({"hotkey_bindings":{"1":{"modifiers":["ctrl","shift"],"key":"1"},)"));

    struct Case {
        QJsonValue stored;
        bool reported;
    };
    // All five values have to give nothing, but only the empty string does so quietly, as it
    // counts as not set. Broken JSON, an array in place of an object, a numeric key name and a
    // number in place of text are damage and get one report each. Other typed reads pass over a
    // value of the wrong type in silence; this one does not.
    const Case cases[] = {
        {QJsonValue(""), false},
        {QJsonValue("{not json"), true},
        {QJsonValue("[1,2]"), true},
        {QJsonValue(R"({"hotkey_bindings":{"1":{"modifiers":[],"key":5}}})"), true},
        {QJsonValue(12), true},
    };
    for (const Case &c : cases) {
        // Starts each row with an empty sink, so the count below is exactly the reports of one
        // read.
        errors = RecordingErrorSink();
        box("gsi_box").put("hotkey_bindings", c.stored);
        EXPECT_EQ(storage->getHotkeyBindings(), std::nullopt);
        EXPECT_EQ(reports().size(), c.reported ? 1 : 0) << c.stored.toVariant().toString().toStdString();
        if (c.reported) {
            EXPECT_EQ(reports()[0].reason,
                      QStringLiteral("Local Storage Error - StorageService.getHotkeyBindings"));
        }
    }
}

// The adapter offers the feature cache to the static-data code, where a failing disk should mean
// no cached copy and not an error. It may be built on a store that is not initialized yet and
// starts to work once the store is open.
TEST_F(StorageServiceTest, StaticDataDiskCacheNeverThrows)
{
    const StorageServiceStaticDataDiskCache cache(*storage);
    EXPECT_EQ(cache.read("static_data:meta"), std::nullopt); // before initialize
    storage->initialize();
    cache.write("static_data:meta", R"({"v":1})");
    EXPECT_EQ(cache.read("static_data:meta"), QString(R"({"v":1})"));

    box("cache_box").setFailWrites(true);
    box("cache_box").setFailReads(true);
    // cacheString itself rethrows a failed write, so the adapter has to stop the exception.
    EXPECT_NO_THROW(cache.write("static_data:meta", "x"));
    // A failed read looks the same as a missing entry, just as it did before initialize().
    EXPECT_EQ(cache.read("static_data:meta"), std::nullopt);
}
