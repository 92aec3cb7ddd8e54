#pragma once

#include "platform/embedded_web_view.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

namespace platform {
class UrlLauncher;
}

class AppLifecycle;
class Clock;
class LessonBackChip;
class LessonErrorPanel;
class LessonsProvider;
class Timer;
class ViewerLoadingOverlay;
struct LessonFetchResult;

// What the lesson viewer works with, as the composition root fills it.
struct LessonViewerServices {
    // Renews the page URL; none: every renewal answers nothing.
    LessonsProvider *lessons = nullptr;
    // None or unavailable: the review cannot be shown here.
    platform::EmbeddedWebView *webView = nullptr;
    // Web links the user clicks open here.
    platform::UrlLauncher *launcher = nullptr;
    std::function<bool()> canGoBack{};
    std::function<void()> goBack{};
    std::function<void(const QString &location)> go{};
    // The readiness poll pauses while the window is hidden; none: never hidden.
    AppLifecycle *lifecycle = nullptr;
    // None: the process clock.
    Clock *clock = nullptr;
    // Plain http to a loopback host, for tests against a local server.
    bool allowLoopbackHttp = false;
};

// A finished lane lesson: its signed page in the embedded web view over the whole window, with a
// loading overlay, a watchdog that turns a stalled load into an error, renewal of an expired or
// refused page URL (twice for HTTP errors in the screen's life), a navigation policy that keeps
// the page on its own origin, and a Back chip.
class LessonViewerScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kLoadTimeout{45};
    static constexpr std::chrono::milliseconds kReadyPollInterval{500};
    static constexpr int kMaxHttpRefreshes = 2;
    static inline const QString kReadyStateScript = QStringLiteral("document.readyState");
    static inline const QString kUnavailable = QStringLiteral("This review isn't available right now.");
    static inline const QString kFailedToLoad = QStringLiteral("The review failed to load.");
    static inline const QString kGenerating = QStringLiteral(
        "Your lesson is still being generated — head back and the banner will show it the moment it's ready.");
    static inline const QString kExpired = QStringLiteral("This match's replay data has expired.");

    LessonViewerScreen(QString matchId, QString viewerUrl, LessonViewerServices services, QWidget *parent = nullptr);
    ~LessonViewerScreen() override;

    QString matchId() const { return m_matchId; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> currentUrl() const { return m_currentUrl; }
    int httpRefreshes() const { return m_httpRefreshes; }
    int progress() const { return m_progress; }
    QString readyState() const { return m_readyState; }
    int webViewGeneration() const { return m_webViewGeneration; }
    bool isReadyPollRunning() const;
    bool isLoadTimeoutArmed() const;

    // The current page's view; none while no page is shown.
    QWidget *webViewWidget() const;
    ViewerLoadingOverlay *overlay() const { return m_overlay; }
    LessonErrorPanel *errorPanel() const { return m_errorPanel; }
    LessonBackChip *backChip() const { return m_backChip; }
    // The box the layers fill: the window's own size from the top-left corner.
    QRect layerBox() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void refreshUrl();
    void applyRenewal(const std::optional<LessonFetchResult> &answer);
    void armLoadTimeout();
    void loadTimedOut();
    void startReadyPoll();
    void cancelReadyPoll();
    void readyPollTick();
    void updatePollGate();
    void onProgress(int progress);
    void onLoadStopped();
    void onLoadError(const platform::WebRequest &request, const platform::WebLoadError &error);
    void onHttpError(const platform::WebRequest &request, std::optional<int> statusCode);
    platform::NavigationDecision onNavigation(const platform::WebNavigation &navigation);
    bool isSelfCancelled(const QUrl &url, const platform::WebLoadError *error);
    void showComingSoon();
    void goBack();
    void fail(const QString &message);
    void stopLoading();
    // Brings the layers in line with the state: the page for the current identity, the error
    // panel, the overlay and the chip.
    void sync();
    void retirePage();
    void layoutLayers();

    QString m_matchId;
    QString m_viewerUrl;
    LessonViewerServices m_services;
    Clock *m_clock;

    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_currentUrl;
    int m_httpRefreshes = 0;
    int m_progress = 0;
    Timer *m_readyPollTimer = nullptr; // owned; set while the poll is wanted
    Timer *m_loadTimeout = nullptr;    // owned; set while armed
    QString m_readyState;
    std::optional<QString> m_lastReplayUrl;
    int m_webViewGeneration = 0;

    bool m_started = false;
    std::unique_ptr<platform::WebPage> m_page;
    QString m_pageIdentity;
    QString m_lastCreatedIdentity;
    QPointer<QWidget> m_watchedWindow;
    LessonErrorPanel *m_errorPanel;
    ViewerLoadingOverlay *m_overlay;
    LessonBackChip *m_backChip;
};

} // namespace kestrevan
