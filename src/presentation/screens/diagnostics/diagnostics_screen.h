#pragma once

#include "core/theme/diagnostics_styles.h"
#include "presentation/screens/diagnostics/diagnostics_report.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace kestrevan {

class Clock;
class CrossFadeSwitcher;
class HeaderBand;
class MarkLoader;
class PressableWidget;
class SelectableText;
class Timer;

struct DiagnosticsScreenServices {
    DiagnosticsSources sources;
    // Back to where the screen was opened from.
    std::function<void()> goBack{};
    std::function<void(const QString &text)> copyToClipboard{};
    // The copied notice's timer; none: the process clock.
    Clock *clock = nullptr;
};

// What Kestrevan sees on this machine, as plain text to copy into a support request: collected
// when the screen first shows and again on refresh, shown as selectable monospaced text. Nothing
// is written, logged or sent. A collection that ends after the screen closed is dropped.
class DiagnosticsScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCopiedFor{2000};
    static constexpr std::chrono::milliseconds kNoticeFade{220};
    static inline const QString kCopiedNotice = QStringLiteral("Copied to the clipboard.");
    static inline const QString kCollectingLabel = QStringLiteral("Collecting diagnostics");

    explicit DiagnosticsScreen(DiagnosticsScreenServices services, QWidget *parent = nullptr);
    ~DiagnosticsScreen() override;

    bool isCollecting() const { return m_collecting; }
    QString report() const { return m_report; }
    bool showsCopiedNotice() const { return m_copied; }
    PressableWidget *backButton() const { return m_back; }
    PressableWidget *copyButton() const { return m_copy; }
    PressableWidget *refreshButton() const { return m_refresh; }
    HeaderBand *header() const { return m_header; }
    MarkLoader *loader() const { return m_loader; }
    SelectableText *reportText() const { return m_reportText; }
    CrossFadeSwitcher *notice() const { return m_notice; }

    void collectDiagnostics();
    void copyReport();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void syncNotice();

    DiagnosticsScreenServices m_services;
    DiagnosticsScreenStyle m_style;
    DiagnosticsCollector *m_collector;
    QString m_report;
    bool m_collecting = true;
    bool m_copied = false;
    bool m_shown = false;
    Timer *m_copiedTimer;
    PressableWidget *m_back = nullptr;
    PressableWidget *m_copy = nullptr;
    PressableWidget *m_refresh = nullptr;
    HeaderBand *m_header = nullptr;
    CrossFadeSwitcher *m_notice = nullptr;
    QWidget *m_loaderBox = nullptr;
    MarkLoader *m_loader = nullptr;
    QWidget *m_reportBox = nullptr;
    SelectableText *m_reportText = nullptr;
};

} // namespace kestrevan
