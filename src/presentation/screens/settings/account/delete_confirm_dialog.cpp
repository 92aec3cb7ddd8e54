/*
 * Asks for a typed phrase and then runs one of two account actions. Typed text goes to the sign-in
 * provider, whose change signal calls refresh, and refresh reads the provider back to set the
 * field's state and the buttons. The provider thus holds the input, the error and the deletion
 * progress, while the dialog remembers just which buttons it last built. Submitting either signs
 * out at once or first waits for the account deletion to be accepted. Callbacks hold guarded
 * pointers, since the dialog can be gone when they run.
 */
#include "presentation/screens/settings/account/delete_confirm_dialog.h"

#include "core/theme/app_theme.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/screens/settings/rows/button_slot.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

struct DeleteConfirmTexts {
    QString eyebrow;
    QString title;
    QString body;
    QString phrase;
    QString action;
};

DeleteConfirmTexts deleteConfirmTexts(DeleteConfirmDialog::Kind kind)
{
    if (kind == DeleteConfirmDialog::Kind::data)
        return {QStringLiteral("YOUR DATA"), QStringLiteral("Delete your data?"),
                QStringLiteral("Permanently delete your account and all associated data. This action cannot be "
                               "undone."),
                QString::fromLatin1(DeleteConfirmDialog::kDataPhrase), QStringLiteral("Delete data")};
    return {QStringLiteral("ACCOUNT"), QStringLiteral("Delete your account?"),
            QStringLiteral("This will permanently delete your account and all associated data. This action cannot "
                           "be undone."),
            QString::fromLatin1(DeleteConfirmDialog::kAccountPhrase), QStringLiteral("Delete account")};
}

} // namespace

DeleteConfirmDialog::DeleteConfirmDialog(Kind kind, AccountRowsDependencies dependencies, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_deps(std::move(dependencies))
{
    const DeleteConfirmTexts texts = deleteConfirmTexts(kind);
    SettingsFieldOptions field;
    // For the data kind this reads "TYPE DELETE MY DATA TO CONFIRM"; the hint keeps the phrase
    // exactly as it must be typed.
    field.label = (QStringLiteral("Type ") + texts.phrase + QStringLiteral(" to confirm")).toUpper();
    field.hint = texts.phrase;
    field.text = m_deps.auth ? m_deps.auth->deleteConfirmationInput() : QString();
    field.mono = true;
    QPointer<AuthProvider> auth(m_deps.auth);
    field.onChanged = [auth](const QString &text) {
        if (auth)
            auth->updateDeleteConfirmationInput(text);
    };
    m_field = new SettingsField(field);
    m_back = new ButtonSlot;
    m_submit = new ButtonSlot;

    SettingsDialogOptions options;
    options.eyebrow = texts.eyebrow;
    options.title = texts.title;
    options.body = texts.body;
    options.content = m_field;
    options.actions = {m_back, settingsDialogGap(), m_submit};
    options.width = 440;
    m_panel = new SettingsDialog(options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    if (m_deps.auth)
        connect(m_deps.auth, &AuthSource::changed, this, &DeleteConfirmDialog::refresh);
    // The button slots are still empty here; this first call fills them, since an unset m_built
    // differs from any pair.
    refresh();
}

QFuture<QVariant> DeleteConfirmDialog::open(QWidget *context, Kind kind, AccountRowsDependencies dependencies)
{
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    route.dismissible = false; // a stray click must not drop a typed confirmation, nor a deletion under way
    return DialogRoute::open(context, new DeleteConfirmDialog(kind, std::move(dependencies)), route);
}

CustomButton *DeleteConfirmDialog::backButton() const
{
    return m_back->button();
}

CustomButton *DeleteConfirmDialog::submitButton() const
{
    return m_submit->button();
}

// The account kind leaves the decision to the provider, while the data kind compares the phrase
// here. Without a provider nothing can be submitted.
bool DeleteConfirmDialog::canSubmit() const
{
    if (!m_deps.auth)
        return false;
    if (m_kind == Kind::account)
        return m_deps.auth->canSubmitDeleteMyAccount();
    // The provider keeps the input trimmed; the phrase is compared case-sensitively.
    return m_deps.auth->deleteConfirmationInput() == QLatin1String(kDataPhrase);
}

// Updates the field on each provider change, but replaces the buttons only when their state
// differs. Typing "DELETE MY DAT" keeps (false, false) and the same buttons; the final "A" gives
// (true, false) and builds new ones.
void DeleteConfirmDialog::refresh()
{
    const bool deleting = m_kind == Kind::account && m_deps.auth && m_deps.auth->isDeletingAccount();
    SettingsFieldOptions field = m_field->options();
    field.enabled = !deleting;
    field.error = m_deps.auth ? m_deps.auth->deleteAccountError() : std::nullopt;
    m_field->setOptions(field);

    const std::pair<bool, bool> wanted(canSubmit(), deleting);
    if (m_built == wanted)
        return;
    m_built = wanted;
    QPointer<DeleteConfirmDialog> self(this);
    CustomButtonOptions back;
    back.text = QStringLiteral("Go back");
    back.variant = ButtonVariant::Text;
    back.size = ButtonSize::Small;
    // While the deletion runs the button gets no handler, so the dialog cannot be left through it.
    if (!deleting)
        back.onPressed = [self] {
            if (self)
                self->close();
        };
    m_back->put(new CustomButton(back))->setObjectName(QStringLiteral("delete-confirm-back"));

    CustomButtonOptions submit;
    submit.text = deleting ? QStringLiteral("Deleting…") : deleteConfirmTexts(m_kind).action;
    submit.variant = ButtonVariant::Filled;
    submit.size = ButtonSize::Small;
    submit.backgroundColor = m_style.destructiveFill;
    submit.textColor = m_style.destructiveInk;
    if (wanted.first)
        submit.onPressed = [self] {
            if (self)
                self->submit();
        };
    m_submit->put(new CustomButton(submit))->setObjectName(QStringLiteral("delete-confirm-submit"));
}

void DeleteConfirmDialog::close()
{
    closeDialogOf(this);
}

void DeleteConfirmDialog::submit()
{
    // Checked again because submit() is public and can be called without going through the button.
    if (!canSubmit())
        return;
    if (m_kind == Kind::data)
        submitData();
    else
        submitAccount();
}

void DeleteConfirmDialog::submitData()
{
    // Only this machine forgets the player here: the router's redirect shows the sign-in screen
    // once the sign-out is done.
    const AccountRowsDependencies deps = m_deps;
    // Closing may end this dialog's life, so the steps below work on the copied dependencies and
    // touch no members.
    close();
    resetAccountProviders(deps);
    if (deps.auth)
        deps.auth->logoutManually();
}

// Reached through submit(), whose canSubmit() check guarantees a provider. The dialog stays open
// until the deletion is accepted and the sign-out reports back, so that an error can still show
// under the field.
void DeleteConfirmDialog::submitAccount()
{
    QPointer<DeleteConfirmDialog> self(this);
    m_deps.auth->submitDeleteMyAccount([self](bool accepted) {
        if (!accepted || !self)
            return; // the provider's error shows under the field
        // The cached profile and performance data go only after the deletion is accepted; a
        // refusal leaves them in place.
        resetAccountProviders(self->m_deps);
        // The sign-out's exception is ignored on purpose of the flow: with the account deletion
        // accepted, the dialog closes and moves to the login screen either way.
        self->m_deps.auth->logoutManually([self](const std::exception_ptr &) {
            if (!self)
                return;
            // Copied before close(), because the dialog and its members may not outlast it.
            const auto go = self->m_deps.go;
            self->close();
            if (go)
                go(QStringLiteral("/login"));
        });
    });
}

} // namespace kestrevan
