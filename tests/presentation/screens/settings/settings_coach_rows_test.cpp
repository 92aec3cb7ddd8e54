// The voice rows and the hotkeys group against the fake coach, over the coach's fixed ports.
#include "presentation/screens/settings/hotkeys/role_hotkeys_group.h"
#include "presentation/screens/settings/voice/voice_coaching_row.h"
#include "presentation/screens/settings/voice/voice_option.h"
#include "presentation/screens/settings/voice/voice_picker_row.h"
#include "presentation/screens/settings/voice/voice_volume_row.h"

#include "presentation/screens/settings/rows/dimmable.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_slider.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"
#include "presentation/widgets/custom/styled_text.h"

#include "../../../coach/goal_setting_provider_fixture.h"

#include <QKeyEvent>
#include <QMouseEvent>

using namespace kestrevan;

namespace {

// The controller over the fake coach, with the analytics events the rows log.
class SettingsCoachRowsFixture : public test::GoalSettingProviderFixture {
protected:
    // The returned callback writes into this fixture's list, so rows that hold it must be gone
    // before the fixture is.
    SettingsLogEvent recorder()
    {
        return [this](const QString &name, const QVariantMap &parameters) { events.append({name, parameters}); };
    }
    QStringList eventNames() const
    {
        QStringList names;
        for (const auto &[name, parameters] : events)
            names << name;
        return names;
    }
    // A missing result and an empty one both come back as an empty string; a test that must tell
    // them apart has to read the optional itself.
    static QString resultText(RowStatus *status) { return status->result()->text().value_or(QString()); }

    // Kept in the order of logging, because tests compare whole sequences and read entries by
    // index.
    QList<std::pair<QString, QVariantMap>> events;
};

using VoiceSettingsRowsTest = SettingsCoachRowsFixture;

TEST_F(VoiceSettingsRowsTest, WithoutTheCoachEveryRowSaysSoAndRefusesInput)
{
    // signIn() is left out on purpose, which keeps the coach unavailable for the whole test.
    auto &goals = make();
    // Stored before the row is built, so the row can show 72% although it has no coach to ask.
    storage->cacheString("kestro_volume", "72");
    VoiceCoachingRow coaching(goals, recorder());
    VoicePickerRow picker(goals, recorder());
    VoiceVolumeRow volume(goals, storage.get());

    EXPECT_EQ(coaching.status()->text()->text(), VoiceCoachingRow::kNotReady);
    EXPECT_EQ(picker.status()->text()->text(), QStringLiteral("Launch the game to change the voice."));
    EXPECT_EQ(volume.descriptionText()->text(), QStringLiteral("Launch the game to adjust the volume."));
    EXPECT_TRUE(coaching.toggle()->isDimmed());
    EXPECT_TRUE(picker.button()->isDimmed());
    // The icons are dimmed through the alpha of their colour, so anything below full opacity
    // counts.
    EXPECT_NE(qAlpha(volume.muteIcon()->color()), 0xFF);
    EXPECT_NE(qAlpha(volume.loudIcon()->color()), 0xFF);
    EXPECT_EQ(volume.valueText()->text(), QStringLiteral("72%"));

    // A dimmed control still reacts to activation: the row answers with the reason in its result
    // line and leaves its value alone.
    coaching.toggle()->activate();
    EXPECT_EQ(resultText(coaching.status()), VoiceCoachingRow::kNotReady);
    EXPECT_TRUE(coaching.isOn()) << "the switch keeps its value";
    picker.button()->activate();
    EXPECT_EQ(resultText(picker.status()), VoicePickerRow::kTryLater);
    EXPECT_FALSE(picker.isOpen());

    // The slider needs a real size before a point near its right end can be computed.
    volume.resize(400, 120);
    volume.show();
    ThemedSlider *slider = volume.slider();
    // Two pixels from the right edge, where an accepted press would move the slider far away from
    // 72.
    const QPointF far(slider->width() - 2, slider->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, far, slider->mapToGlobal(far), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &press);
    EXPECT_EQ(slider->value(), 72) << "the slider does not move";
    // Calls save directly, past the slider that ignored the press, to show that saving itself also
    // refuses without the coach.
    volume.save(10);
    EXPECT_EQ(storage->getCachedString("kestro_volume"), QStringLiteral("72")) << "nothing kept without the coach";
    EXPECT_TRUE(eventNames().isEmpty());
}

TEST_F(VoiceSettingsRowsTest, AStoredVolumeShowsBeforeTheCoachAnswers)
{
    auto &goals = make();
    ASSERT_TRUE(signIn());
    // Holding back the volume answer keeps each row in its loading state while the checks run.
    bundle.stallAnswer("GET /volume_get");
    const struct {
        const char *stored;
        // A stored text that is not a number falls back to 50%, as "abc" shows.
        QString shown;
    } rows[] = {{"72", "72%"}, {"abc", "50%"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stored);
        // The stored value has to be in place before the row is constructed, since the checks read
        // the row right after that.
        storage->cacheString("kestro_volume", row.stored);
        VoiceVolumeRow volume(goals, storage.get());
        EXPECT_TRUE(volume.isLoading());
        EXPECT_EQ(volume.valueText()->text(), row.shown);
        EXPECT_EQ(volume.descriptionText()->text(), QStringLiteral("Loading…"));
    }
}

TEST_F(VoiceSettingsRowsTest, TheVolumeIsKeptOnlyAfterTheCoachCall)
{
    auto &goals = make();
    ASSERT_TRUE(signIn());
    VoiceVolumeRow volume(goals, storage.get());
    // The first load has to end before saving, otherwise its requests would mix with those of the
    // save.
    ASSERT_TRUE(drive([&] { return !volume.isLoading(); }));
    // Empties the request record, so the single /volume_set counted below can come from this save
    // alone.
    forgetCoachRequests();
    volume.save(30);
    // Checked before the event loop runs again: the saving state and its text are set within
    // save() itself.
    EXPECT_TRUE(volume.isSaving());
    EXPECT_EQ(volume.descriptionText()->text(), QStringLiteral("Saving…"));
    // Compared with "30" and not with a fixed old value, because this test does not pin what the
    // storage held before.
    EXPECT_NE(storage->getCachedString("kestro_volume"), QStringLiteral("30")) << "not before the coach call ends";
    ASSERT_TRUE(drive([&] { return !volume.isSaving(); }));
    EXPECT_EQ(storage->getCachedString("kestro_volume"), QStringLiteral("30"));
    ASSERT_EQ(coachRequestsTo("/volume_set").size(), 1);
    EXPECT_EQ(volume.descriptionText()->text(), QStringLiteral("How loud the coach speaks."));
}

TEST_F(VoiceSettingsRowsTest, ARefusedToggleKeepsTheSwitch)
{
    auto &goals = make();
    ASSERT_TRUE(signIn());
    VoiceCoachingRow coaching(goals, recorder());
    ASSERT_TRUE(drive([&] { return !coaching.isLoading(); }));
    EXPECT_EQ(coaching.status()->text()->text(), QStringLiteral("On. The coach speaks during your matches."));
    EXPECT_FALSE(coaching.toggle()->isDimmed());

    // Makes the coach refuse the toggle, so the row has to fall back to the value it had.
    bundle.setAnswer("POST /tts_toggle", 500, "{}");
    coaching.toggle()->activate();
    // The saving text appears during the activation itself, before any answer can arrive.
    EXPECT_EQ(coaching.status()->text()->text(), QStringLiteral("Saving…"));
    ASSERT_TRUE(drive([&] { return !coaching.isSaving(); }));
    // Both the row's own value and the switch have to stay on; checking one would miss a switch
    // that had drifted from its row.
    EXPECT_TRUE(coaching.isOn());
    EXPECT_TRUE(coaching.toggle()->isOn());
    EXPECT_EQ(resultText(coaching.status()), VoiceCoachingRow::kNotChanged);
    // The attempt is logged although it was refused, and the logged value is the one asked for:
    // switching off from on gives "false".
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, QStringLiteral("tab_voicecoach_settings"));
    EXPECT_EQ(events[0].second, (QVariantMap{{"enabled", "false"}}));

    // Drops the forced 500, so the same action now succeeds and the row goes from on to off.
    bundle.clearAnswers();
    coaching.toggle()->activate();
    ASSERT_TRUE(drive([&] { return !coaching.isSaving(); }));
    EXPECT_FALSE(coaching.isOn());
    EXPECT_EQ(resultText(coaching.status()), QStringLiteral("Voice coaching off"));
    EXPECT_EQ(coaching.status()->text()->text(), QStringLiteral("Off. The coach stays silent."));
}

TEST_F(VoiceSettingsRowsTest, WithoutAVoiceListTheRowSaysThereAreNoVoices)
{
    auto &goals = make();
    ASSERT_TRUE(signIn()); // the fake's list holds no voice objects
    VoicePickerRow picker(goals, recorder());
    ASSERT_TRUE(drive([&] { return !picker.isLoading(); }));
    EXPECT_EQ(picker.status()->text()->text(), QStringLiteral("The coach has no voices to offer yet."));
    // The list opens even with nothing to choose from, and shows a text in place of the options.
    picker.button()->activate();
    ASSERT_TRUE(picker.isOpen());
    EXPECT_EQ(picker.button()->text(), QStringLiteral("Done"));
    ASSERT_NE(picker.emptyText(), nullptr);
    EXPECT_EQ(picker.emptyText()->text(), QStringLiteral("No voices are available."));
    EXPECT_TRUE(picker.options().isEmpty());
    // Opening is logged even though there is no voice to pick.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].second,
              (QVariantMap{{"action_type", "dropdown_open"}, {"voice_name", "default"}}));
}

TEST_F(VoiceSettingsRowsTest, PicksPreviewsAndKeepsARefusedVoice)
{
    auto &goals = make();
    ASSERT_TRUE(signIn());
    // Aria comes without a description and Ben with one, so the list is parsed with the field both
    // missing and present.
    bundle.setAnswer("GET /voice_list", 200,
                     R"({"voices": [{"id": "Aria", "name": "Aria"}, {"id": "ben", "name": "Ben", "description": "low"}]})");
    // Without a current voice from the coach the selection falls back to "fin". That id is in
    // neither list entry, so the row has no name to show for it.
    bundle.setAnswer("GET /voice_get", 404, "{}");
    VoicePickerRow picker(goals, recorder());
    ASSERT_TRUE(drive([&] { return !picker.isLoading(); }));
    EXPECT_EQ(picker.selectedId(), QStringLiteral("fin")) << "no current voice";
    EXPECT_EQ(picker.status()->text()->text(), QStringLiteral("fin")) << "not in the list: the id itself";
    picker.toggleOpen();
    ASSERT_EQ(picker.options().size(), 2);
    EXPECT_EQ(picker.options()[1]->objectName(), QStringLiteral("voice_option_1"));

    // A second preview while one is pending does nothing; a failed one keeps its icon.
    bundle.stallAnswer("POST /voice_sample");
    // The answer is stalled, so this preview stays pending long enough for the second request to
    // be turned away.
    picker.previewVoice("Aria");
    EXPECT_EQ(picker.options()[0]->preview()->state(), VoicePreviewState::pending);
    picker.previewVoice("ben");
    EXPECT_EQ(picker.pendingPreview(), QStringLiteral("Aria"));
    // The held-back request eventually ends as a failure, which clears the pending id and moves
    // "Aria" to the failed one.
    ASSERT_TRUE(drive([&] { return !picker.pendingPreview(); }));
    EXPECT_EQ(picker.failedPreview(), QStringLiteral("Aria"));
    EXPECT_EQ(picker.options()[0]->preview()->state(), VoicePreviewState::failed);
    EXPECT_EQ(resultText(picker.status()),
              QStringLiteral("Couldn't play a preview for Aria. Check the coach is running and try again."));
    // Changing the backend status makes the provider notify its listeners. The failed mark has to
    // survive such a redraw.
    goals.setBackendStatus("redraw");
    EXPECT_EQ(picker.options()[0]->preview()->state(), VoicePreviewState::failed);
    // Clearing drops every forced answer, so the 404 for the current voice is set again to keep
    // the selection on "fin". The voice names used from here on come from the list loaded earlier.
    bundle.clearAnswers();
    bundle.setAnswer("GET /voice_get", 404, "{}");
    picker.previewVoice("ben");
    EXPECT_FALSE(picker.failedPreview()) << "the next preview clears it";
    ASSERT_TRUE(drive([&] { return !picker.pendingPreview(); }));
    EXPECT_EQ(resultText(picker.status()), QStringLiteral("Playing preview for Ben"));
    EXPECT_EQ(picker.selectedId(), QStringLiteral("fin")) << "a preview selects nothing";

    // The refused choice keeps "fin" selected; the selection moves to the new voice once the coach
    // has accepted it.
    bundle.setAnswer("POST /voice_set", 500, "{}");
    picker.chooseVoice("ben");
    ASSERT_TRUE(drive([&] { return !picker.isSaving(); }));
    EXPECT_EQ(picker.selectedId(), QStringLiteral("fin"));
    EXPECT_EQ(resultText(picker.status()), VoicePickerRow::kNotChanged);

    // The same choice again without the forced 500, which now goes through.
    bundle.clearAnswers();
    picker.chooseVoice("ben");
    ASSERT_TRUE(drive([&] { return !picker.isSaving(); }));
    EXPECT_EQ(picker.selectedId(), QStringLiteral("ben"));
    EXPECT_TRUE(picker.options()[1]->isSelected());
    EXPECT_EQ(resultText(picker.status()), QStringLiteral("Voice changed to Ben"));
    EXPECT_TRUE(picker.isOpen()) << "the list stays open after a choice";
    EXPECT_EQ(events.last().second,
              (QVariantMap{{"action_type", "select_voice"}, {"voice_name", "ben"}, {"source", "tap"}}));
    // Collects the previews in order. The attempt on Ben while Aria was pending is missing, so an
    // ignored preview logs nothing, while the failed one for Aria is logged. Voice names are
    // logged in lower case: "Aria" becomes "aria".
    QStringList previews;
    for (const auto &[name, parameters] : events)
        if (parameters.value("action_type") == "preview_voice")
            previews << parameters.value("voice_name").toString();
    EXPECT_EQ(previews, (QStringList{"aria", "ben"}));
}

using RoleHotkeysCoachTest = SettingsCoachRowsFixture;

TEST_F(RoleHotkeysCoachTest, OfflineTheRowsShowButCannotBeChanged)
{
    auto &goals = make();
    RoleHotkeysGroup group({&goals, recorder(), nullptr});
    test::drainEvents(); // the loads start after the first frame
    // The bindings are there without a signed-in coach, so the rows can show their keys even
    // though editing is locked.
    ASSERT_TRUE(goals.hotkeyBindings());
    EXPECT_EQ(group.status()->text()->text(), RoleHotkeysGroup::kOffline);
    ASSERT_EQ(group.slotRows().size(), 5);
    for (const auto &slot : group.slotRows()) {
        EXPECT_FALSE(slot.edit->isEnabled());
        EXPECT_FALSE(slot.reset->isEnabled());
    }
    // Rows follow the slots from 1, so index 3 is slot "4". Its role name is shown with a
    // lower-case second word, unlike in the logged events.
    EXPECT_EQ(group.slotRows()[3].row->titleText()->text(), QStringLiteral("Soft support"));
    EXPECT_EQ(group.slotRows()[3].caps->keys(), (QStringList{"\u2303", "\u21E7", "4"}));
    EXPECT_FALSE(group.detectedTag()->isVisibleTo(&group));
}

TEST_F(RoleHotkeysCoachTest, ResetsSayWhatHappenedAndCollisionsStayMarked)
{
    // Select Hero uses Ctrl+Shift+1, the default of slot 1, and so marks that row. Scoreboard on
    // Ctrl+Tab matches no default here and shows that a bind alone does not mark a row.
    bundle.setAnswer("GET /dota_keybinds", 200,
                     R"json({"source": "user", "bindings_with_modifiers": [
                         {"action": "Select Hero", "key": "1", "modifier": "ctrl,shift"},
                         {"action": "Scoreboard", "key": "tab", "modifier": "ctrl"}]})json");
    auto &goals = make();
    ASSERT_TRUE(signIn());
    RoleHotkeysGroup group({&goals, recorder(), nullptr});
    // The keybinds and the rows may arrive at different times, so both are awaited before a row is
    // read.
    ASSERT_TRUE(drive([&] { return goals.dotaKeybinds().size() == 2 && group.slotRows().size() == 5; }));
    EXPECT_EQ(group.status()->text()->text(), RoleHotkeysGroup::kOnline);
    ASSERT_NE(group.slotRows()[0].collision, nullptr);
    const QString amber = HotkeyCaptureDialog::collisionText("Select Hero");
    EXPECT_EQ(group.slotRows()[0].collision->text(), amber);
    EXPECT_EQ(group.slotRows()[1].collision, nullptr);
    goals.setBackendStatus("another redraw");
    // The rows are fetched again after the redraw instead of keeping an old pointer, since a
    // redraw may replace the labels.
    ASSERT_NE(group.slotRows()[0].collision, nullptr);
    EXPECT_EQ(group.slotRows()[0].collision->text(), amber);

    // Slot 4 still has its default, and resetting it reports success all the same.
    group.reset("4");
    ASSERT_TRUE(drive([&] { return group.status()->result()->text().has_value(); }));
    EXPECT_EQ(resultText(group.status()), QStringLiteral("Soft support hotkey reset"));

    // Slot 2 takes slot 1's default; resetting slot 1 then collides with it.
    std::optional<std::optional<QString>> moved;
    // Slot 1 moves to Alt+Q first, which frees Ctrl+Shift+1 for slot 2. The outer optional of
    // `moved` tells that the callback ran, the inner one carries the error, with nullopt for
    // success.
    goals.updateHotkeyBinding("q", {"alt"}, "1", [&](std::optional<QString> error) { moved = error; });
    ASSERT_TRUE(drive([&] { return moved.has_value(); }));
    // Emptied so that the next wait ends on the second callback and not on the value left by the
    // first.
    moved.reset();
    goals.updateHotkeyBinding("1", {"ctrl", "shift"}, "2", [&](std::optional<QString> error) { moved = error; });
    ASSERT_TRUE(drive([&] { return moved.has_value(); }));
    ASSERT_EQ(*moved, std::nullopt);
    // A marker text. The earlier result could still be showing, and waiting for any text would
    // then end at once; waiting for a text other than "before" catches the new one.
    group.status()->result()->show("before");
    // The default of slot 1 now belongs to slot 2, so this reset is refused and the refusal is
    // shown in the error colour.
    group.reset("1");
    ASSERT_TRUE(drive([&] { return resultText(group.status()) != "before"; }));
    EXPECT_EQ(resultText(group.status()), GoalSettingProvider::kHotkeyTaken);
    EXPECT_EQ(group.status()->result()->color(), group.status()->result()->style().error);
    // The refused reset is logged as well, so two names are expected for one success and one
    // failure.
    EXPECT_EQ(eventNames(), (QStringList{"b_hotkey_reset", "b_hotkey_reset"}));
    EXPECT_EQ(events[0].second, (QVariantMap{{"position", "4"}, {"role", "Soft Support"}}));
}

TEST_F(RoleHotkeysCoachTest, TheCaptureDialogWarnsOfACollisionOnceAndSaves)
{
    bundle.setAnswer("GET /dota_keybinds", 200,
                     R"json({"source": "user", "bindings_with_modifiers": [
                         {"action": "Scoreboard", "key": "tab", "modifier": "ctrl"}]})json");
    auto &goals = make();
    ASSERT_TRUE(signIn());
    // The binds must be loaded before the keys are pressed, otherwise there is nothing to collide
    // with.
    ASSERT_TRUE(drive([&] { return goals.dotaKeybinds().size() == 1; }));
    QWidget window;
    window.resize(900, 700);
    // Declared after its parent window, so it is destroyed first and detaches itself. In the other
    // order the window would delete an object that lives on the stack.
    RoleHotkeysGroup group({&goals, recorder(), nullptr}, &window);
    window.show();
    group.edit("3");
    auto *dialog = window.findChild<HotkeyCaptureDialog *>();
    ASSERT_NE(dialog, nullptr);
    // Control then Tab gives Ctrl+Tab, the combination bound to Scoreboard above.
    for (int key : {int(Qt::Key_Control), int(Qt::Key_Tab)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog, &press);
    }
    EXPECT_EQ(dialog->collision(), QStringLiteral("Scoreboard"));
    EXPECT_EQ(dialog->messageText()->text(), HotkeyCaptureDialog::collisionText("Scoreboard"));
    // The warning event comes as soon as the colliding combination is complete, before any attempt
    // to confirm.
    ASSERT_EQ(eventNames(), (QStringList{"b_hotkey_edit", "b_hotkey_collision_warning_shown"}));
    EXPECT_EQ(events[1].second, (QVariantMap{{"position", "3"}, {"action", "Scoreboard"}}));

    // The dialog may be deleted while the event loop runs. The guarded pointer then turns null,
    // which the wait below takes as closed.
    QPointer<HotkeyCaptureDialog> open(dialog);
    // A collision with a game bind warns but does not block: one confirm is enough to save.
    dialog->confirm();
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Saving…"));
    ASSERT_TRUE(drive([&] { return !open || DialogRoute::of(open)->isClosed(); }));
    EXPECT_EQ(goals.hotkeyBindings()->binding("3"), SingleHotkey({"ctrl"}, "tab"));
    EXPECT_EQ(eventNames().last(), QStringLiteral("b_hotkey_confirm"));
    // After saving, the warning moves to the row itself; index 2 is slot "3".
    ASSERT_TRUE(drive([&] { return group.slotRows().size() == 5 && group.slotRows()[2].collision; }));
    EXPECT_EQ(group.slotRows()[2].caps->keys(), (QStringList{"\u2303", "TAB"}));
}

} // namespace
