/*
 * Drives the rows that delete a user's data or account, from the button through the typed phrase
 * to the end of the session. A row opens a DeleteConfirmDialog on the window; once the phrase
 * matches, submitting either signs out directly or first asks the backend. Answers arrive through
 * the event loop, so tests check what holds at once and then wait for the rest. The fixture
 * records opened URLs, navigation and provider changes.
 */
#include "presentation/screens/settings/account/account_rows.h"
#include "presentation/screens/settings/account/delete_confirm_dialog.h"

#include "core/config/app_config.h"
#include "platform/url_launcher.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include "../../providers/auth_test_fixture.h"

#include <QLineEdit>

using namespace kestrevan;

namespace {

class AccountRowsTestUrls final : public platform::UrlLauncher {
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return false; // no browser: nothing to show for it
    }
    QList<QUrl> opened;
};

// The account rows in a window, over the sign-in provider against the fake backend.
class AccountRowsTest : public test::AuthFixture {
protected:
    AccountRowsTest()
    {
        window.resize(1000, 800);
        window.show();
        // Both providers add to one number, so a test that expects each of them to reset looks for
        // a rise of at least 2.
        QObject::connect(&performance, &ChangeNotifier::changed, [this] { ++resets; });
        QObject::connect(&profile, &ChangeNotifier::changed, [this] { ++resets; });
    }

    AccountRowsDependencies dependencies()
    {
        // Hands out pointers, not copies, so rows and dialogs act on the same provider objects
        // that the tests inspect.
        return {provider.get(), &performance, &profile, &urls, [this](const QString &to) { went.append(to); }};
    }
    // The open dialog on the window, if any.
    DeleteConfirmDialog *openDialog() const
    {
        // A closed dialog can still be a child of the window, so finding one is not enough: its
        // route has to say that it is open.
        for (auto *dialog : window.findChildren<DeleteConfirmDialog *>())
            if (DialogRoute::of(dialog) && !DialogRoute::of(dialog)->isClosed())
                return dialog;
        return nullptr;
    }
    // setText() replaces the whole input and emits textChanged but not textEdited, so a field that
    // listened to textEdited alone would not notice.
    static void type(DeleteConfirmDialog *dialog, const QString &text) { dialog->field()->lineEdit()->setText(text); }

    QWidget window;
    PerformanceProvider performance;
    // Built on performance, which therefore has to be declared before it.
    ProfileProvider profile{performance};
    AccountRowsTestUrls urls;
    QStringList went;
    int resets = 0;
};

TEST_F(AccountRowsTest, TheTypedPhraseMustMatchExactly)
{
    // Spaces around the phrase are ignored, but letter case counts, and the account phrase does
    // not unlock the deletion of data.
    const struct {
        DeleteConfirmDialog::Kind kind;
        const char *typed;
        bool enabled;
    } rows[] = {
        {DeleteConfirmDialog::Kind::data, "  DELETE MY DATA  ", true},
        {DeleteConfirmDialog::Kind::data, "delete my data", false},
        {DeleteConfirmDialog::Kind::data, "DELETE MY ACCOUNT", false},
        {DeleteConfirmDialog::Kind::account, " DELETE MY ACCOUNT", true},
        {DeleteConfirmDialog::Kind::account, "Delete My Account", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        // The typed text lives in the provider, which all rows of the table share, so it is
        // cleared before each new dialog.
        provider->resetDeleteAccountFlow();
        DeleteConfirmDialog dialog(row.kind, dependencies());
        type(&dialog, QString::fromLatin1(row.typed));
        EXPECT_EQ(dialog.canSubmit(), row.enabled);
        EXPECT_EQ(dialog.submitButton()->isEnabled(), row.enabled);
    }
}

TEST_F(AccountRowsTest, DeleteDataSignsOutWithoutARequest)
{
    signInManually();
    DeleteDataRow row(dependencies(), &window);
    row.reviewButton()->activate();
    EXPECT_EQ(urls.opened, (QList<QUrl>{QUrl(AppConfig::dataDeletionUrl())}));

    provider->updateDeleteConfirmationInput("left over");
    row.deleteButton()->activate();
    DeleteConfirmDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QString()) << "the flow starts afresh";
    EXPECT_EQ(dialog->panel()->titleText()->text(), QStringLiteral("Delete your data?"));
    EXPECT_EQ(dialog->field()->options().label, QStringLiteral("TYPE DELETE MY DATA TO CONFIRM"));
    EXPECT_FALSE(DialogRoute::of(dialog)->maybePop()) << "taps outside and Escape do not close it";

    // From here on the log holds what the submit causes, not the requests of the sign-in.
    backend.clearLog();
    type(dialog, "DELETE MY DATA");
    // Signing in may already have raised the count, so only the difference belongs to the submit.
    const int resetsBefore = resets;
    dialog->submitButton()->activate();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_GE(resets - resetsBefore, 2) << "both providers forget the player";
    // The dialog is closed at once, but the sign-out may finish later, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return provider->state() == AuthState::Unauthenticated; }));
    EXPECT_TRUE(backend.requests("POST", "/account/delete").isEmpty()) << "this dialog asks for no deletion";
}

TEST_F(AccountRowsTest, AnAcceptedAccountDeletionSignsOutOntoLogin)
{
    backend.reply("POST", "/account/delete", test::FakeBackend::json(200, QJsonObject{}));
    signInManually();
    // Set to false so that reading true afterwards shows that the stored value is gone and the
    // default applies again.
    storage->setMatchLogAutoUpload(false);
    DeleteAccountRow row(dependencies(), &window);
    row.deleteButton()->activate();
    DeleteConfirmDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "DELETE MY ACCOUNT");
    dialog->submitButton()->activate();
    // Navigation comes last: once it is recorded, the sign-out, the removed setting and the closed
    // dialog can be checked without more waiting.
    ASSERT_TRUE(test::waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_EQ(went, QStringList{"/login"});
    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
    EXPECT_TRUE(storage->matchLogAutoUpload()) << "the upload setting was removed";
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_GE(resets, 2);
}

TEST_F(AccountRowsTest, ARefusedDeletionKeepsTheDialogAndTheUser)
{
    backend.reply("POST", "/account/delete", test::FakeBackend::json(404, QJsonObject{}));
    signInManually();
    DeleteAccountRow row(dependencies(), &window);
    row.deleteButton()->activate();
    DeleteConfirmDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "DELETE MY ACCOUNT");
    dialog->submitButton()->activate();
    // The deleting flag is already set when activate() returns, so this wait ends with the
    // backend's answer and not before the request began.
    ASSERT_TRUE(test::waitUntil([&] { return !provider->isDeletingAccount(); }));
    EXPECT_EQ(dialog->field()->options().error, QStringLiteral("Failed to submit delete account request."));
    EXPECT_EQ(openDialog(), dialog);
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
    EXPECT_TRUE(went.isEmpty());

    // The dialog closes at once, while the provider's input may be cleared on a later turn.
    dialog->backButton()->activate();
    EXPECT_EQ(openDialog(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return provider->deleteConfirmationInput().isEmpty(); }))
        << "the flow is reset once the dialog has closed";
}

TEST_F(AccountRowsTest, TheAccountDialogCannotBeClosedWhileDeleting)
{
    backend.reply("POST", "/account/delete", test::FakeBackend::json(404, QJsonObject{}));
    signInManually();
    DeleteAccountRow row(dependencies(), &window);
    row.deleteButton()->activate();
    DeleteConfirmDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "DELETE MY ACCOUNT");
    dialog->submitButton()->activate(); // the answer comes on a later turn of the event loop
    // No events have run since the submit, so the checks from here to the wait see the dialog in
    // the middle of the request.
    ASSERT_TRUE(provider->isDeletingAccount());
    EXPECT_EQ(dialog->submitButton()->text(), QStringLiteral("Deleting…"));
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    EXPECT_FALSE(dialog->backButton()->isEnabled());
    EXPECT_FALSE(dialog->field()->options().enabled);
    EXPECT_FALSE(DialogRoute::of(dialog)->maybePop());
    EXPECT_EQ(openDialog(), dialog);

    // Once the deletion has ended, "Go back" works again.
    ASSERT_TRUE(test::waitUntil([&] { return !provider->isDeletingAccount(); }));
    EXPECT_TRUE(dialog->backButton()->isEnabled());
}

} // namespace
