#pragma once

#include "core/theme/diagnostics_styles.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class ResultLineController;
class SelectableText;
class SettingsGroup;
class SettingsLinkRow;
class SettingsProvider;
class StyledText;

// What the troubleshooting rows reach. Absent ones do nothing.
struct TroubleshootingServices {
    // The report upload and its limit; none: "Report an issue" does nothing.
    SettingsProvider *settings = nullptr;
    std::function<void(const QString &event)> logEvent{};
    // Opens a route, keeping the way back.
    std::function<void(const QString &location)> open{};
    // Starts a new session log file; then its path, or none when no file could be started.
    std::function<void()> startLogFile{};
    std::function<std::optional<QString>()> logFilePath{};
    std::function<void(const QString &text)> copyToClipboard{};
};

// The "TROUBLESHOOTING" group of the settings page: "System diagnostics", "Performance monitor",
// "Export logs" and "Report an issue", with the outcome lines under the last two.
class TroubleshootingGroup : public QWidget {
    Q_OBJECT

public:
    static inline const QString kRateLimited = QStringLiteral("You have sent 5 reports this hour. Try again later.");
    static inline const QString kSentPrefix = QStringLiteral("Logs sent. Reference ");
    static inline const QString kPathCopied = QStringLiteral("Path copied");
    static inline const QString kSending = QStringLiteral("Sending…");

    explicit TroubleshootingGroup(TroubleshootingServices services, QWidget *parent = nullptr);
    ~TroubleshootingGroup() override;

    SettingsGroup *group() const { return m_group; }
    SettingsLinkRow *diagnosticsRow() const { return m_diagnosticsRow; }
    SettingsLinkRow *monitorRow() const { return m_monitorRow; }
    SettingsLinkRow *exportRow() const { return m_exportRow; }
    SettingsLinkRow *reportRow() const { return m_reportRow; }
    ResultLineController *exportResult() const { return m_exportResult; }
    ResultLineController *reportResult() const { return m_reportResult; }
    // The line under "Report an issue": the reference or the error, while one is set.
    std::optional<QString> reportMessage() const { return m_message; }
    bool reportMessageIsError() const { return m_messageIsError; }
    SelectableText *reportMessageText() const { return m_messageText; }
    // Whether "Sending…" shows in place of the chevron.
    bool showsSending() const;
    // The export dialog while it is open.
    QWidget *exportDialog() const { return m_exportDialog; }

    // The rows' actions, as a tap runs them.
    void reportIssue();
    void exportLogs();

private:
    void providerChanged();
    void showMessage(std::optional<QString> message, bool error);
    void syncSending();

    TroubleshootingServices m_services;
    TroubleshootingStyle m_style;
    QPointer<SettingsProvider> m_provider;
    SettingsGroup *m_group = nullptr;
    SettingsLinkRow *m_diagnosticsRow = nullptr;
    SettingsLinkRow *m_monitorRow = nullptr;
    SettingsLinkRow *m_exportRow = nullptr;
    SettingsLinkRow *m_reportRow = nullptr;
    ResultLineController *m_exportResult = nullptr;
    ResultLineController *m_reportResult = nullptr;
    QWidget *m_chevron = nullptr;
    StyledText *m_sending = nullptr;
    QWidget *m_reportBelow = nullptr;
    QWidget *m_resultLine = nullptr;
    SelectableText *m_messageText = nullptr;
    std::optional<QString> m_message;
    bool m_messageIsError = false;
    QPointer<QWidget> m_exportDialog;
};

} // namespace kestrevan
