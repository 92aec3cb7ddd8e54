/*
 * Builds the two settings rows that lead to account deletion and the helper that clears account
 * data held by providers. Each row keeps its own copy of the dependencies and hands it to the
 * confirmation dialog when its button is pressed. Before that, it resets the deletion flow in the
 * sign-in provider, which the dialog reads while it is being built. The dependencies are plain
 * pointers, so what they point to must outlive the rows; a null one is skipped.
 */
#include "presentation/screens/settings/account/account_rows.h"

#include "core/config/app_config.h"
#include "core/utils/future_result.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/settings_row_styles.h"
#include "platform/url_launcher.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/settings/account/delete_confirm_dialog.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QVBoxLayout>

namespace kestrevan {

// Each provider is checked on its own, so a missing one does not keep the other from being reset.
// The confirmation dialog calls this just before it signs out.
void resetAccountProviders(const AccountRowsDependencies &dependencies)
{
    if (dependencies.performance)
        dependencies.performance->reset();
    if (dependencies.profile)
        dependencies.profile->reset();
}

namespace {

CustomButton *accountRowButton(const QString &text, std::function<void()> onPressed)
{
    CustomButtonOptions options;
    options.text = text;
    options.variant = ButtonVariant::Outlined;
    options.size = ButtonSize::Small;
    options.onPressed = std::move(onPressed);
    return new CustomButton(options);
}

// Zero margins let the row fill its host exactly, so the wrapper adds no spacing of its own.
void placeAccountRow(QWidget *host, SettingsRow *row)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
}

} // namespace

DeleteDataRow::DeleteDataRow(AccountRowsDependencies dependencies, QWidget *parent)
    : QWidget(parent), m_deps(std::move(dependencies))
{
    auto *subtitle = new QWidget;
    auto *column = new QVBoxLayout(subtitle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *description = new StyledText(QStringLiteral(
        "Permanently delete your account and all associated data. This action cannot be undone."));
    description->followStyle(&AppTextStyles::small);
    column->addWidget(description);

    CustomButtonOptions review;
    review.text = QStringLiteral("Review deletion");
    review.variant = ButtonVariant::Text;
    review.size = ButtonSize::Small;
    review.textColor = AccountRowsStyle{}.link;
    review.padding = QMarginsF();
    // The launcher pointer is copied out so that the handler captures it alone and does not depend
    // on this row.
    platform::UrlLauncher *urls = m_deps.urls;
    review.onPressed = [urls] {
        // Nothing to tell the user when no browser opens: the page is only a reference.
        if (urls)
            urls->openUrl(QUrl(AppConfig::dataDeletionUrl()));
    };
    m_review = new CustomButton(review);
    m_review->setObjectName(QStringLiteral("delete-data-review"));
    column->addWidget(m_review, 0, Qt::AlignLeft);

    m_delete = accountRowButton(QStringLiteral("Delete data"), [this] {
        // The reset must come before the dialog opens: its constructor copies the provider's
        // confirmation input into the field, so a later reset would come after that text was
        // taken. Unlike the account row, this one does not reset again on closing.
        if (m_deps.auth)
            m_deps.auth->resetDeleteAccountFlow();
        DeleteConfirmDialog::open(this, DeleteConfirmDialog::Kind::data, m_deps);
    });
    m_delete->setObjectName(QStringLiteral("delete-data"));
    m_row = new SettingsRow({.title = QStringLiteral("Delete my data"), .subtitleView = subtitle, .trailing = m_delete},
                            this);
    placeAccountRow(this, m_row);
}

DeleteAccountRow::DeleteAccountRow(AccountRowsDependencies dependencies, QWidget *parent)
    : QWidget(parent), m_deps(std::move(dependencies))
{
    // Resets the flow on both sides of the dialog. The future from open() completes when the
    // dialog closes, whichever way that happens, and its value is dropped by the conversion to
    // QFuture<void> because just the closing matters here.
    m_delete = accountRowButton(QStringLiteral("Delete account"), [this] {
        if (m_deps.auth)
            m_deps.auth->resetDeleteAccountFlow();
        // The watcher goes with the row, so a dialog that outlives it resets nothing.
        onFutureResult(QFuture<void>(DeleteConfirmDialog::open(this, DeleteConfirmDialog::Kind::account, m_deps)),
                       this, [this] {
                           // Clears what the closed dialog left in the provider, such as a
                           // half-typed phrase or an error.
                           if (m_deps.auth)
                               m_deps.auth->resetDeleteAccountFlow();
                       });
    });
    m_delete->setObjectName(QStringLiteral("delete-account"));
    m_row = new SettingsRow({.title = QStringLiteral("Delete my account"),
                             .subtitle = QStringLiteral("Permanently remove your account and data."),
                             .trailing = m_delete},
                            this);
    placeAccountRow(this, m_row);
}

} // namespace kestrevan
