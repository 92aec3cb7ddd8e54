// The settings page's own rows: the voice, display, hotkey and coach groups with the coach running
// and offline, the open voice list with a pending and a failed preview, the hotkey capture dialog
// with a collision and the two delete dialogs.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/errors/error_sink.h"
#include "core/services/storage_service.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/settings/account/account_rows.h"
#include "presentation/screens/settings/account/delete_confirm_dialog.h"
#include "presentation/screens/settings/coach/coach_binary_channel_widget.h"
#include "presentation/screens/settings/display/ui_size_row.h"
#include "presentation/screens/settings/hotkeys/hotkey_capture_dialog.h"
#include "presentation/screens/settings/hotkeys/role_hotkeys_group.h"
#include "presentation/screens/settings/preferences/preference_switch_row.h"
#include "presentation/screens/settings/voice/voice_coaching_row.h"
#include "presentation/screens/settings/voice/voice_picker_row.h"
#include "presentation/screens/settings/voice/voice_volume_row.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/screens/settings/widget/settings_kit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

namespace kestrevan::gallery {
namespace {

// Storage needs a sink for its errors. Both overrides are empty, so whatever the fixtures' storage
// reports is dropped and the gallery sends no reports.
class SettingsRowsNoReports final : public ErrorSink {
public:
    void recordError(const QString &, const QString &, const std::optional<QString> &) override {}
    void setCustomKey(const QString &, const QJsonValue &) override {}
};

// What the rows read: a store in a folder of its own, the controller without a coach (ready or
// not), the zoom and the sign-in provider.
struct SettingsRowsFixtures {
    // The storage takes the sink and the folder's path, so both have to exist before it. The
    // sign-in datasource gets a host under .invalid, a top-level domain reserved so that it does
    // not resolve, which keeps the dialogs from reaching a real server.
    explicit SettingsRowsFixtures(bool coachReady)
        : storage(reports, {folder.path()}),
          auth(std::make_shared<AuthRemoteDatasourceImpl>([] { return QStringLiteral("https://api.gallery.invalid"); }),
               nullptr, {})
    {
        // The store is set up first and filled next. A page's constructor body runs after its
        // fixtures are complete, so the rows it creates there find these values and the coach
        // state in place.
        storage.initialize();
        storage.cacheString(QStringLiteral("kestro_volume"), QStringLiteral("72"));
        storage.setCoachInBotLobbies(true);
        goals.setBackendReady(coachReady);
        goals.loadHotkeyBindings();
    }

    // The order of these members matters. They are built from top to bottom, so folder and reports
    // must stay above storage, whose initialiser uses them. They are destroyed from bottom to top,
    // so storage is gone before QTemporaryDir removes its folder.
    QTemporaryDir folder;
    SettingsRowsNoReports reports;
    StorageService storage;
    GoalSettingProvider goals;
    UiScaleController zoom;
    AuthProvider auth;
};

// Lets queued work run before the page is first shown. Handling one event can queue another, hence
// several passes. The number is fixed and nothing is waited for: a timer that is not yet due, or a
// reply still on its way, can arrive after this returns.
void settleSettingsRows()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Groups in one column, each with a caption.
class SettingsRowsEntryPage : public ComponentsPage {
public:
    explicit SettingsRowsEntryPage(const QString &title) : ComponentsPage(title) {}

protected:
    // Reparenting hands the group to the page, which then deletes it. The two lists grow in step,
    // so index i is a group and its caption, and the order of calls is the order in the column.
    // Add groups before the page is shown: setParent() hides a widget, and it appears with its
    // parent only if the parent is shown later.
    void add(const QString &caption, QWidget *group)
    {
        group->setParent(this);
        m_groups.append(group);
        m_captions.append(caption);
    }
    void arrange() override { arrangeCaptionedColumn(m_groups, m_captions, 20); }

private:
    QList<QWidget *> m_groups;
    QStringList m_captions;
};

// Two groups a page, so each page fits the window: voice and display, or hotkeys and coach.
class SettingsRowsGroupsPage final : public SettingsRowsEntryPage {
public:
    enum class Groups { VoiceAndDisplay, HotkeysAndCoach };

    // coachReady picks the title and is passed on to the fixtures, where it becomes the backend's
    // ready flag. The groups argument picks which two groups are built. Together they give the
    // four pages registered below.
    SettingsRowsGroupsPage(bool coachReady, Groups groups)
        : SettingsRowsEntryPage(coachReady ? QStringLiteral("Settings · rows, coach running")
                                           : QStringLiteral("Settings · rows, coach offline")),
          m_fixtures(coachReady)
    {
        auto &f = m_fixtures;
        if (groups == Groups::VoiceAndDisplay) {
            // The caption differs because the fixtures mark the coach as ready without supplying a
            // voice list, so a running coach here has no voices to offer.
            add(coachReady ? QStringLiteral("VOICE (THE COACH OFFERS NO VOICES YET)") : QStringLiteral("VOICE"),
                new SettingsGroup(QStringLiteral("VOICE COACHING"),
                                  {new VoiceCoachingRow(f.goals, {}), new VoicePickerRow(f.goals, {}),
                                   new VoiceVolumeRow(f.goals, &f.storage)}));
            add(QStringLiteral("DISPLAY"),
                new SettingsGroup(QStringLiteral("DISPLAY"),
                                  {new UiSizeRow(f.zoom), PreferenceSwitchRow::hideDuringMatches(f.storage)}));
        } else {
            // The hotkey group reads its bindings from the same controller as the other rows. The
            // fixtures loaded them with loadHotkeyBindings() before this line runs.
            add(QStringLiteral("HOTKEYS"), new RoleHotkeysGroup({&f.goals, {}, nullptr}));
            add(QStringLiteral("COACH"),
                new SettingsGroup(QStringLiteral("COACH"),
                                  {PreferenceSwitchRow::coachInBotLobbies(f.storage),
                                   PreferenceSwitchRow::uploadMatchLogs(f.storage, &f.goals),
                                   new CoachBinaryChannelWidget(f.storage)}));
        }
        // Runs once, after both groups are in, so updates queued by their rows are handled before
        // the first picture.
        settleSettingsRows();
    }

private:
    SettingsRowsFixtures m_fixtures;
};

class SettingsRowsVoiceListPage final : public SettingsRowsEntryPage {
public:
    SettingsRowsVoiceListPage() : SettingsRowsEntryPage(QStringLiteral("Settings · the voice list")), m_fixtures(true)
    {
        auto *picker = new VoicePickerRow(m_fixtures.goals, {});
        // The list and its states are handed to the picker directly, as no coach is there to send
        // them. Of the ids after the list, aria stands for the pending preview and ben for the
        // failed one, as the caption says. Cora is named in none of the states and so shows a
        // plain row. Two voices have an empty third text, to show rows with and without it.
        picker->showForPreview({{QStringLiteral("fin"), QStringLiteral("Fin"), QStringLiteral("calm")},
                                {QStringLiteral("aria"), QStringLiteral("Aria"), QString()},
                                {QStringLiteral("ben"), QStringLiteral("Ben"), QStringLiteral("low")},
                                {QStringLiteral("cora"), QStringLiteral("Cora"), QString()}},
                               QStringLiteral("fin"), QStringLiteral("aria"), QStringLiteral("ben"), true);
        add(QStringLiteral("OPEN: ARIA'S PREVIEW PENDING, BEN'S FAILED"),
            new SettingsGroup(QStringLiteral("VOICE COACHING"), {picker}));
        settleSettingsRows();
    }

private:
    SettingsRowsFixtures m_fixtures;
};

// A page with a dialog open over it.
class SettingsRowsDialogPage final : public SettingsRowsEntryPage {
public:
    explicit SettingsRowsDialogPage(const QString &title) : SettingsRowsEntryPage(title), m_fixtures(true) {}

    // The dialog is opened from outside the class by the two functions below. They borrow the
    // controller and the sign-in provider from here, so that these live in the page and not in a
    // local variable that ends with the function.
    SettingsRowsFixtures &fixtures() { return m_fixtures; }

private:
    SettingsRowsFixtures m_fixtures;
};

// Builds the page, opens the dialog on it, plays the key presses and then sets the collision. The
// page is returned with the dialog already open.
std::unique_ptr<QWidget> settingsRowsCapturePage()
{
    auto page = std::make_unique<SettingsRowsDialogPage>(QStringLiteral("Settings · hotkey capture"));
    // Sized by hand because the dialog opens before the page has been shown or laid out.
    page->resize(1440, 900);
    HotkeyCaptureDialog::open(page.get(), {&page->fixtures().goals, {}, nullptr}, QStringLiteral("4"),
                              QStringLiteral("Soft Support"));
    // The result of open() is not used here, so the dialog is looked up in the page's object tree.
    // This relies on open() placing it under the page.
    auto *dialog = page->findChild<HotkeyCaptureDialog *>();
    // Three presses without a release between them, so Control, Shift and Tab count as held
    // together. sendEvent() delivers at once and straight to the dialog, so keyboard focus plays
    // no part, and it does not take ownership, so the event can live on the stack.
    for (int key : {int(Qt::Key_Control), int(Qt::Key_Shift), int(Qt::Key_Tab)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog, &press);
    }
    // The collision is set by hand once the keys are in. The picture therefore does not depend on
    // which bindings the fixtures hold.
    dialog->showCollisionForPreview(QStringLiteral("Scoreboard"));
    settleSettingsRows();
    return page;
}

// One builder for both delete dialogs. The kind selects the dialog and the typed text selects its
// state: the data page passes "DELETE MY DATA", while the account page stops at "DELETE MY" to
// show a phrase that is still incomplete.
std::unique_ptr<QWidget> settingsRowsDeletePage(DeleteConfirmDialog::Kind kind, const QString &typed)
{
    auto page = std::make_unique<SettingsRowsDialogPage>(QStringLiteral("Settings · delete dialog"));
    page->resize(1440, 900);
    AccountRowsDependencies deps;
    // The provider is the page's own, reached by pointer, so the dialog can use it after this
    // function has returned.
    deps.auth = &page->fixtures().auth;
    DeleteConfirmDialog::open(page.get(), kind, deps);
    auto *dialog = page->findChild<DeleteConfirmDialog *>();
    // setText() emits textChanged just as typing does, so a listener on that signal reacts to the
    // phrase. It does not emit textEdited.
    dialog->field()->lineEdit()->setText(typed);
    settleSettingsRows();
    return page;
}

const Registration kSettingsRowsCoachRunning({
    QStringLiteral("settings_rows_coach_running"),
    QStringLiteral("The voice and display groups while the coach runs"),
    kWindowSizes,
    [] { return std::make_unique<SettingsRowsGroupsPage>(true, SettingsRowsGroupsPage::Groups::VoiceAndDisplay); },
});

const Registration kSettingsRowsCoachRunningHotkeys({
    QStringLiteral("settings_rows_coach_running_hotkeys"),
    QStringLiteral("The hotkey and coach groups while the coach runs"),
    kWindowSizes,
    [] { return std::make_unique<SettingsRowsGroupsPage>(true, SettingsRowsGroupsPage::Groups::HotkeysAndCoach); },
});

// Differs from the running page in the first argument alone, so a difference between the two
// pictures comes from the coach state.
const Registration kSettingsRowsCoachOffline({
    QStringLiteral("settings_rows_coach_offline"),
    QStringLiteral("The voice and display groups while the coach is offline"),
    kWindowSizes,
    [] { return std::make_unique<SettingsRowsGroupsPage>(false, SettingsRowsGroupsPage::Groups::VoiceAndDisplay); },
});

const Registration kSettingsRowsCoachOfflineHotkeys({
    QStringLiteral("settings_rows_coach_offline_hotkeys"),
    QStringLiteral("The hotkey and coach groups while the coach is offline"),
    kWindowSizes,
    [] { return std::make_unique<SettingsRowsGroupsPage>(false, SettingsRowsGroupsPage::Groups::HotkeysAndCoach); },
});

const Registration kSettingsRowsVoiceList({
    QStringLiteral("settings_voice_list"),
    QStringLiteral("The open voice list with a pending and a failed preview"),
    kWindowSizes,
    [] { return std::make_unique<SettingsRowsVoiceListPage>(); },
});

const Registration kSettingsRowsCapture({
    QStringLiteral("settings_hotkey_capture"),
    QStringLiteral("The hotkey capture dialog with a combination Dota 2 also uses"),
    kWindowSizes,
    [] { return settingsRowsCapturePage(); },
});

const Registration kSettingsRowsDeleteData({
    QStringLiteral("settings_delete_data_dialog"),
    QStringLiteral("The data-deletion dialog with the phrase typed"),
    kWindowSizes,
    [] { return settingsRowsDeletePage(DeleteConfirmDialog::Kind::data, QStringLiteral("DELETE MY DATA")); },
});

const Registration kSettingsRowsDeleteAccount({
    QStringLiteral("settings_delete_account_dialog"),
    QStringLiteral("The account-deletion dialog, phrase not yet complete"),
    kWindowSizes,
    [] { return settingsRowsDeletePage(DeleteConfirmDialog::Kind::account, QStringLiteral("DELETE MY")); },
});

} // namespace
} // namespace kestrevan::gallery
