/*
 * Builds the four troubleshooting rows and runs their actions. Two rows log an event and open a
 * route, the export row shows the log file's path in a dialog, and the report row starts an upload
 * in the settings provider. The upload's progress and outcome come back through the provider's
 * change signal to providerChanged(), which updates the row's trailing part and the message under
 * it. The services are optional, and each is checked before use.
 */
#include "presentation/screens/settings/troubleshooting/troubleshooting_group.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/settings_provider.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/display/selectable_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

const QString kTroubleshootingBugIcon = QStringLiteral(":/assets/icons/bug-report.svg");
const QString kTroubleshootingSpeedIcon = QStringLiteral(":/assets/icons/speed.svg");
const QString kTroubleshootingLogIcon = QStringLiteral(":/assets/icons/description.svg");
const QString kTroubleshootingReportIcon = QStringLiteral(":/assets/icons/report.svg");

// A column that takes no space while all its children are hidden.
QWidget *troubleshootingColumn(QList<QWidget *> children)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    // A box layout skips hidden widgets, so with no margins and no spacing nothing is left to take
    // up height.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *child : children)
        layout->addWidget(child);
    return column;
}

} // namespace

// m_provider is set from m_services, as the parameter has been moved from; m_services must stay
// declared first. Later code goes through m_provider, which turns null when the provider is
// destroyed, unlike the raw pointer in the services.
TroubleshootingGroup::TroubleshootingGroup(TroubleshootingServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_provider(m_services.settings)
{
    // Created before the rows because the result lines below are built on them.
    m_exportResult = new ResultLineController(this);
    m_reportResult = new ResultLineController(this);

    m_diagnosticsRow = new SettingsLinkRow({.icon = kTroubleshootingBugIcon,
                                            .title = QStringLiteral("System diagnostics"),
                                            .subtitle = QStringLiteral("System status and troubleshooting information."),
                                            .onTap = [this] {
                                                // A missing service skips only its own step: without
                                                // `open` the tap is still logged.
                                                if (m_services.logEvent)
                                                    m_services.logEvent(QStringLiteral("diagnostics_opened"));
                                                if (m_services.open)
                                                    m_services.open(QStringLiteral("/diagnostics"));
                                            }});
    m_monitorRow = new SettingsLinkRow(
        {.icon = kTroubleshootingSpeedIcon,
         .title = QStringLiteral("Performance monitor"),
         .subtitle = QStringLiteral("Live frame, CPU, memory and stall data, to find where the app is slow."),
         .onTap = [this] {
             if (m_services.logEvent)
                 m_services.logEvent(QStringLiteral("performance_monitor_opened"));
             if (m_services.open)
                 m_services.open(QStringLiteral("/performance-monitor"));
         }});

    auto *exportLine = new ResultLine(m_exportResult);
    exportLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_exportRow = new SettingsLinkRow({.icon = kTroubleshootingLogIcon,
                                       .title = QStringLiteral("Export logs"),
                                       .subtitle = QStringLiteral("Find the log file to share with support."),
                                       .onTap = [this] { exportLogs(); },
                                       .below = troubleshootingColumn({exportLine})});

    // "Sending…" stands in for the chevron while a report goes out.
    const SettingsLinkRowStyle &rowStyle = AppTheme::darkTheme()->settings.linkRow;
    auto *trailing = new QWidget;
    auto *trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    m_chevron = new SettingsIcon(SettingsLinkRow::kChevronPath, SettingsLinkRow::kIconSize, rowStyle.icon);
    m_sending = new StyledText(kSending, AppTextStyles::small().withColor(m_style.sending));
    trailingLayout->addWidget(m_chevron);
    trailingLayout->addWidget(m_sending);

    m_messageText = new SelectableText(QString(), AppTextStyles::code().withColor(m_style.reference));
    m_messageText->setAccessibleName(QStringLiteral("Report outcome"));
    auto *reportLine = new ResultLine(m_reportResult);
    reportLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_resultLine = reportLine;
    m_reportBelow = troubleshootingColumn({m_messageText, reportLine});
    m_reportRow = new SettingsLinkRow({.icon = kTroubleshootingReportIcon,
                                       .title = QStringLiteral("Report an issue"),
                                       .subtitle = QStringLiteral("Send your logs to the support team."),
                                       .onTap = [this] { reportIssue(); },
                                       .trailing = trailing,
                                       .below = m_reportBelow});

    m_group = new SettingsGroup(QStringLiteral("TROUBLESHOOTING"),
                                {m_diagnosticsRow, m_monitorRow, m_exportRow, m_reportRow}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_group);

    if (m_provider)
        connect(m_provider, &ChangeNotifier::changed, this, &TroubleshootingGroup::providerChanged);
    // These two calls set the starting visibility: no message, and the sending label only if an
    // upload is already running when the group is built.
    showMessage(std::nullopt, false);
    syncSending();
}

// The export dialog is closed along with the group, since its copy button acts on the group. The
// pointer is null if the dialog has already been destroyed.
TroubleshootingGroup::~TroubleshootingGroup()
{
    m_exportResult->dispose();
    m_reportResult->dispose();
    if (m_exportDialog)
        closeDialogOf(m_exportDialog);
}

bool TroubleshootingGroup::showsSending() const
{
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the page around it is not on screen.
    return !m_sending->isHidden();
}

// Both widgets follow one flag, so exactly one of them shows. Without a provider it is the
// chevron.
void TroubleshootingGroup::syncSending()
{
    const bool sending = m_provider && m_provider->isUploading();
    m_sending->setVisible(sending);
    m_chevron->setVisible(!sending);
}

// Passing no message clears the current one, and the error flag then ends up false whatever
// `error` says. The old text stays in the hidden widget, so m_message is what tells whether a
// message is set.
void TroubleshootingGroup::showMessage(std::optional<QString> message, bool error)
{
    m_message = std::move(message);
    m_messageIsError = m_message && error;
    if (m_message) {
        const TextStyle style = m_messageIsError ? AppTextStyles::small().withColor(m_style.error)
                                                 : AppTextStyles::code().withColor(m_style.reference);
        // The style is set on each new message because one widget serves both kinds: errors use
        // the small text style, references the code style.
        m_messageText->setStyle(style);
        m_messageText->setText(*m_message);
    }
    // The message replaces the result line while it is set.
    m_messageText->setVisible(m_message.has_value());
    m_resultLine->setVisible(!m_message.has_value());
}

// A tap during an upload is ignored, so this row does not start a second one alongside it.
void TroubleshootingGroup::reportIssue()
{
    if (!m_provider || m_provider->isUploading())
        return;
    if (m_provider->isRateLimited()) {
        m_reportResult->show(kRateLimited, true);
        return;
    }
    // Removes the previous report's outcome, so it is not taken for this one's. The new outcome
    // arrives later, in providerChanged().
    showMessage(std::nullopt, false);
    m_provider->uploadDiagnostics();
}

// Runs on every change the provider signals, not just at the end of an upload. The trailing part
// is updated first, since it must also follow the start.
void TroubleshootingGroup::providerChanged()
{
    syncSending();
    if (!m_provider || m_provider->isUploading())
        return;
    // A ticket wins over an error: ticket "AB12" shows as "Logs sent. Reference AB12". With
    // neither, the present message is left alone.
    if (const std::optional<QString> ticket = m_provider->ticketId())
        showMessage(kSentPrefix + *ticket, false);
    else if (const std::optional<QString> error = m_provider->errorText())
        showMessage(*error, true);
}

// Logs the tap first, so it counts even when no path comes back. The log file is started before
// its path is asked for, so that the path can be the new file's. Without a path no dialog opens.
void TroubleshootingGroup::exportLogs()
{
    if (m_services.logEvent)
        m_services.logEvent(QStringLiteral("logs_exported"));
    if (m_services.startLogFile)
        m_services.startLogFile();
    const std::optional<QString> path = m_services.logFilePath ? m_services.logFilePath() : std::nullopt;
    if (!path)
        return;

    auto *pathText = new SelectableText(*path, AppTextStyles::code().withColor(m_style.reference));
    pathText->setAccessibleName(QStringLiteral("Log file path"));

    QPointer<TroubleshootingGroup> self(this);
    // The buttons need the dialog, but the dialog is built from the buttons. Both closures
    // therefore share this holder, which is filled once the dialog exists; a plain copy of the
    // pointer would stay null. The QPointer inside turns null when the dialog is destroyed.
    auto dialogSelf = std::make_shared<QPointer<QWidget>>();
    CustomButtonOptions closeOptions;
    closeOptions.text = QStringLiteral("Close");
    closeOptions.variant = ButtonVariant::Text;
    closeOptions.size = ButtonSize::Small;
    closeOptions.onPressed = [dialogSelf] {
        if (*dialogSelf)
            closeDialogOf(*dialogSelf);
    };
    auto *close = new CustomButton(closeOptions);
    close->setObjectName(QStringLiteral("export-logs-close"));
    PrimaryButtonOptions copyOptions;
    copyOptions.text = QStringLiteral("Copy path");
    copyOptions.size = ButtonSize::Small;
    // The closure keeps its own copy of the path, because the local one is gone by the time the
    // button is pressed.
    auto *copy = CustomButton::primary(
        [self, dialogSelf, path = *path] {
            if (!self)
                return;
            if (self->m_services.copyToClipboard)
                self->m_services.copyToClipboard(path);
            // The dialog is told to close before the confirmation is shown, as that line belongs
            // to the export row on the page beneath.
            if (*dialogSelf)
                closeDialogOf(*dialogSelf);
            self->m_exportResult->show(kPathCopied);
        },
        copyOptions);
    copy->setObjectName(QStringLiteral("export-logs-copy"));

    SettingsDialogOptions options;
    options.eyebrow = QStringLiteral("LOGS");
    options.title = QStringLiteral("Log file location");
    options.content = pathText;
    options.actions = {close, settingsDialogGap(), copy};
    options.width = 440;
    auto *dialog = new SettingsDialog(options);
    *dialogSelf = dialog;
    // Kept for the destructor and exportDialog(); it clears itself when the dialog is destroyed,
    // whichever way it was closed.
    m_exportDialog = dialog;

    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    route.dismissible = true;
    DialogRoute::open(this, dialog, route);
}

} // namespace kestrevan
