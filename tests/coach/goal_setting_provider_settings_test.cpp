/*
 * Checks hotkeys, collisions with Dota's own keys, and voice settings. A hotkey change is followed
 * in three places: the provider's memory, the store, and the requests the fake coach recorded.
 * With a coach signed in, a new combination is sent and a refusal restores the old one; without a
 * coach it is only saved and adopted. The voice and volume calls answer through callbacks, so
 * tests step the event loop until a flag is set.
 */
#include "goal_setting_provider_fixture.h"

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class GoalSettingSettingsTest : public test::GoalSettingProviderFixture {
protected:
    std::optional<QString> bind(const QString &key, const QStringList &modifiers, const QString &slot)
    {
        // The outer optional says whether an answer came, the inner one holds the message, which
        // is empty on success. It is shared so that a late callback stays valid.
        auto result = std::make_shared<std::optional<std::optional<QString>>>();
        provider->updateHotkeyBinding(key, modifiers, slot, [result](std::optional<QString> message) { *result = message; });
        drive([&] { return result->has_value(); });
        EXPECT_TRUE(result->has_value()) << "no answer";
        return result->value_or(QStringLiteral("(no answer)"));
    }
    // An empty store gives a default-constructed model, so a caller who must tell the two apart
    // has to ask the storage first.
    HotkeyBindingModel stored() const { return storage->getHotkeyBindings().value_or(HotkeyBindingModel()); }
};

TEST_F(GoalSettingSettingsTest, HotkeyChangesAreCheckedSavedAndSentAsTheTableSays)
{
    auto &goals = make();
    ASSERT_TRUE(signIn());
    const HotkeyBindingModel defaults = HotkeyBindingModel::defaultBindings();

    struct Row {
        const char *name;
        QString key;
        QStringList modifiers;
        QString slot;
        const char *coachAnswer; // null: the coach accepts
        std::optional<QString> message;
        // Whether exactly one request goes to the coach; otherwise there must be none.
        bool sent;
        std::optional<SingleHotkey> slotAfter; // in memory and in the store
    };
    // The rows share one provider, so their changes add up. Modifiers are compared without regard
    // to case or order: {"shift", "CTRL"} with "1" equals slot 1's binding and sends nothing. "F"
    // with "Alt" is kept as alt+f. The last row's refusal arrives with HTTP status 200, so the
    // body decides, and slot 3 keeps ctrl+shift+3.
    const Row rows[] = {
        {"same combination in another order", "1", {"shift", "CTRL"}, "1", nullptr, std::nullopt, false,
         SingleHotkey({"ctrl", "shift"}, "1")},
        {"another slot's combination", "4", {"ctrl", "shift"}, "2", nullptr, GoalSettingProvider::kHotkeyTaken, false,
         SingleHotkey({"ctrl", "shift"}, "2")},
        {"a new combination", "F", {"Alt"}, "2", nullptr, std::nullopt, true, SingleHotkey({"alt"}, "f")},
        {"the coach refuses", "G", {"alt"}, "3", R"({"status": "error"})", GoalSettingProvider::kHotkeyNotSaved, true,
         SingleHotkey({"ctrl", "shift"}, "3")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the requests of the sign-in and of earlier rows, so the count below belongs to
        // this row.
        forgetCoachRequests();
        if (row.coachAnswer)
            bundle.setAnswer("POST /hotkey_config", 200, row.coachAnswer);
        else
            bundle.clearAnswers();
        EXPECT_EQ(bind(row.key, row.modifiers, row.slot), row.message);
        EXPECT_EQ(coachRequestsTo("/hotkey_config").size(), row.sent ? 1 : 0);
        ASSERT_TRUE(goals.hotkeyBindings());
        EXPECT_EQ(goals.hotkeyBindings()->binding(row.slot), row.slotAfter);
        // The store may still be empty before the first saved change, and stored() would then
        // compare a default model.
        if (storage->getHotkeyBindings()) {
            EXPECT_EQ(stored().binding(row.slot), row.slotAfter);
        }
    }
    EXPECT_EQ(stored(), *goals.hotkeyBindings()) << "a refusal puts the previous bindings back in the store";
}

TEST_F(GoalSettingSettingsTest, WithoutACoachHotkeysAreSavedAndAdoptedOnly)
{
    auto &goals = make();
    // Without loaded bindings there is nothing to change, so even a valid key is turned down.
    EXPECT_EQ(bind("q", {}, "1"), GoalSettingProvider::kHotkeyNotSaved) << "nothing loaded yet";
    goals.loadHotkeyBindings();
    EXPECT_EQ(bind("q", {"alt"}, "1"), std::nullopt);
    EXPECT_EQ(goals.hotkeyBindings()->binding("1"), SingleHotkey({"alt"}, "q"));
    EXPECT_EQ(stored().binding("1"), SingleHotkey({"alt"}, "q"));
    EXPECT_TRUE(coachRequestsTo("/hotkey_config").isEmpty());

    // Starts with a text that no success gives, so an empty result proves that the callback ran.
    // There is no drive() here: the answer has to come before resetHotkeyBinding returns.
    std::optional<QString> reset = QStringLiteral("(no answer)");
    goals.resetHotkeyBinding("1", [&](std::optional<QString> message) { reset = message; });
    EXPECT_EQ(reset, std::nullopt);
    EXPECT_EQ(goals.hotkeyBindings()->binding("1"), SingleHotkey({"ctrl", "shift"}, "1"));
}

TEST_F(GoalSettingSettingsTest, DotaCollisionsMatchKeyAndModifierSet)
{
    auto &goals = make();
    // Set before signing in, because the key bindings are fetched during start-up.
    bundle.setAnswer("GET /dota_keybinds", 200,
                     R"json({"source": "user", "bindings_with_modifiers": [
                         {"action": "Ability 1 (alt)", "key": "q", "modifier": "alt"},
                         {"action": "Ability 1", "key": "q", "modifier": ""},
                         {"action": "Scoreboard", "key": "tab", "modifier": "ctrl, Shift"}]})json");
    ASSERT_TRUE(signIn());
    ASSERT_EQ(goals.dotaKeybinds().size(), 3);
    struct Row {
        QString key;
        QStringList modifiers;
        std::optional<QString> action;
    };
    // Key and modifiers both ignore case, and the modifier set has to match in full. Plain q and
    // alt+q are therefore different actions, and ctrl+tab does not collide with ctrl+shift+tab.
    const Row rows[] = {
        {"Q", {}, "Ability 1"},
        {"q", {"ALT"}, "Ability 1 (alt)"},
        {"TAB", {"shift", "ctrl"}, "Scoreboard"},
        {"tab", {"ctrl"}, std::nullopt},
        {"w", {}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key.toStdString());
        EXPECT_EQ(goals.checkDotaCollision(row.key, row.modifiers), row.action);
    }
}

TEST_F(GoalSettingSettingsTest, VoiceAndVolumeWaitForTheCoach)
{
    auto &goals = make();
    // Begins with a value, so finding none afterwards proves that the callback ran and cleared it.
    std::optional<int> volume = 1;
    goals.getKestroVolume([&](std::optional<int> v) { volume = v; });
    EXPECT_FALSE(volume) << "not ready: none";
    // A volume set before the coach is ready is dropped, not queued: no request goes out.
    goals.setKestroVolume(40);
    EXPECT_TRUE(coachRequestsTo("/volume_set").isEmpty());

    ASSERT_TRUE(signIn());
    bool set = false;
    goals.setKestroVolume(40, [&] { set = true; });
    ASSERT_TRUE(drive([&] { return set; }));
    bool got = false;
    // A separate flag is needed, since an empty volume is itself a possible answer.
    goals.getKestroVolume([&](std::optional<int> v) {
        volume = v;
        got = true;
    });
    ASSERT_TRUE(drive([&] { return got; }));
    EXPECT_EQ(volume, 40);

    // The second voice has no description, which must come back as an empty string and not as a
    // missing key.
    bundle.setAnswer("GET /voice_list", 200,
                     R"({"voices": [{"id": "af", "name": "Aria", "description": "warm"}, {"id": "bm", "name": "Ben"}]})");
    std::optional<QList<QVariantMap>> voices;
    bool answered = false;
    goals.getAvailableVoices([&](std::optional<QList<QVariantMap>> v) {
        voices = v;
        answered = true;
    });
    ASSERT_TRUE(drive([&] { return answered; }));
    ASSERT_TRUE(voices);
    ASSERT_EQ(voices->size(), 2);
    EXPECT_EQ(voices->at(1), (QVariantMap{{"id", "bm"}, {"name", "Ben"}, {"description", ""}}));

    // A list entry that is not a voice spoils the whole answer.
    bundle.setAnswer("GET /voice_list", 200, R"({"voices": ["default"]})");
    // Reset so that drive() waits for the new answer. voices still holds the earlier list, so
    // finding it empty shows that it was overwritten.
    answered = false;
    goals.getAvailableVoices([&](std::optional<QList<QVariantMap>> v) {
        voices = v;
        answered = true;
    });
    ASSERT_TRUE(drive([&] { return answered; }));
    EXPECT_FALSE(voices);

    // Earlier steps may have notified already, so only the increase counts.
    const int before = notifications;
    bool toggled = false;
    goals.toggleTTSFeedback(false, [&](bool) { toggled = true; });
    ASSERT_TRUE(drive([&] { return toggled; }));
    EXPECT_GT(notifications, before) << "a confirmed toggle notifies";
}

} // namespace
