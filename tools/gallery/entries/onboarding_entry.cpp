// The terms and consent screen, and the game-integration set-up screen with each of its dialogs.
#include "../gallery_registry.h"

#include "presentation/screens/onboarding/end_user_license_agreement_screen.h"
#include "presentation/screens/onboarding/gsi_setup_screen.h"
#include "presentation/widgets/custom/custom_dialog.h"

#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// The screen's entrances stand at rest, as on any visit after the first.
void settleOnboarding()
{
    // The names must match the keys the screens use for their entrances. Both builders below call
    // this before creating a screen, so the entrances are settled by the time it is built.
    settleEntrances({"eula.header", "eula.rows", "gsi-setup.header"});
}

std::unique_ptr<QWidget> termsScreen(bool reconsent, bool ticked)
{
    settleOnboarding();
    EulaScreenServices services;
    // Navigation does nothing here, so a button that would leave the screen keeps it in view.
    services.go = [](const QString &) {};
    auto screen = std::make_unique<EndUserLicenseAgreementScreen>(reconsent, services);
    // No consent service here: the lookup finds nothing and the form shows.
    screen->start();
    // The rows are ticked after start(), once the form is the view on show. Only the two required
    // rows are set.
    if (ticked) {
        screen->termsRow()->setChecked(true);
        screen->privacyRow()->setChecked(true);
    }
    return screen;
}

// The set-up screen with one of its dialogs open over it.
class GsiDialogPage final : public QWidget {
public:
    // Builds the set-up screen at once but only remembers which dialog to open, because the dialog
    // has to wait until the page is shown.
    explicit GsiDialogPage(GsiSetupDialog dialog) : m_dialog(dialog)
    {
        settleOnboarding();
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new GsiSetupScreen({.go = [](const QString &) {}}));
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Qt sends a show event each time the page becomes visible again, and without this guard
        // every one would open another dialog.
        if (m_opened)
            return;
        // Set before the dialog opens, so a show event arriving during that call can't open a
        // second one.
        m_opened = true;
        // The action handler ignores every choice, so the dialog's buttons start no set-up step.
        NonDismissibleDialog::show(this, GsiSetupScreen::buildDialog(m_dialog, [](GsiSetupAction) {}));
    }

private:
    GsiSetupDialog m_dialog;
    bool m_opened = false;
};

const Registration kTerms({
    QStringLiteral("onboarding_terms"),
    QStringLiteral("The terms and consent screen, first visit, nothing ticked"),
    kWindowSizes,
    [] { return termsScreen(false, false); },
});

// Both arguments are true: the first asks for the version shown after a terms change, the second
// ticks the required rows.
const Registration kTermsReconsent({
    QStringLiteral("onboarding_terms_reconsent"),
    QStringLiteral("The terms and consent screen after a terms change, both required rows ticked"),
    kWindowSizes,
    [] { return termsScreen(true, true); },
});

// This and the three entries after it differ only in the dialog they pass, so a further dialog
// needs one more registration with its own name.
const Registration kPermission({
    QStringLiteral("onboarding_gsi_permission"),
    QStringLiteral("Game-integration set-up: the permission dialog"),
    kWindowSizes,
    [] { return std::make_unique<GsiDialogPage>(GsiSetupDialog::Permission); },
});

const Registration kNotFound({
    QStringLiteral("onboarding_gsi_not_found"),
    QStringLiteral("Game-integration set-up: Dota 2 not found"),
    kWindowSizes,
    [] { return std::make_unique<GsiDialogPage>(GsiSetupDialog::NotFound); },
});

const Registration kNotADotaFolder({
    QStringLiteral("onboarding_gsi_not_a_dota_folder"),
    QStringLiteral("Game-integration set-up: a picked folder that is not a Dota 2 installation"),
    kWindowSizes,
    [] { return std::make_unique<GsiDialogPage>(GsiSetupDialog::NotADotaFolder); },
});

// Needs no real connection: the dialog is built from the enum value alone, over the same set-up
// screen as the others.
const Registration kConnected({
    QStringLiteral("onboarding_gsi_connected"),
    QStringLiteral("Game-integration set-up: connected, with the match data sharing note"),
    kWindowSizes,
    [] { return std::make_unique<GsiDialogPage>(GsiSetupDialog::Connected); },
});

} // namespace
} // namespace kestrevan::gallery
