#pragma once

#include "platform/platform_service.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace kestrevan::platform {

// The request behind a load report: its URL and whether it is the main frame's (none: unknown).
struct WebRequest {
    QUrl url;
    std::optional<bool> isMainFrame;
};

// A failed load as the engine words it.
struct WebLoadError {
    QString description;
    QString typeName;
};

// A navigation the page is about to make.
struct WebNavigation {
    std::optional<QUrl> url;
    bool isMainFrame = true;
    // The user clicked a link; any other navigation was started by the page or the engine.
    bool userInitiated = false;
};

enum class NavigationDecision { Allow, Cancel };

// What a page reports. Every callback runs on the UI thread, never after its page is gone.
struct WebPageCallbacks {
    std::function<void()> loadStopped{};
    // 0 to 100.
    std::function<void(int progress)> progressChanged{};
    // A load that failed for another reason than an HTTP status.
    std::function<void(const WebRequest &request, const WebLoadError &error)> loadError{};
    // A load answered with an HTTP error status (none: unknown).
    std::function<void(const WebRequest &request, std::optional<int> statusCode)> httpError{};
    // Unset: every navigation is cancelled.
    std::function<NavigationDecision(const WebNavigation &navigation)> navigation{};
};

// One page in a widget of its own. It runs page scripts, keeps no cache, and gives the page no
// script bridge, downloads, new windows or permissions.
class WebPage {
public:
    // None when the evaluation failed or answered nothing.
    using ScriptDone = std::function<void(const std::optional<QVariant> &result)>;

    virtual ~WebPage() = default;

    // The view to place; the page owns it.
    virtual QWidget *widget() const = 0;
    virtual void load(const QUrl &url) = 0;
    // Runs `script` in a world of its own, apart from the page's scripts. `done` runs later on the
    // UI thread, unless `context` or the page is gone by then.
    virtual void evaluate(const QString &script, QObject *context, ScriptDone done) = 0;
};

// The embedded web view.
class EmbeddedWebView : public PlatformService {
public:
    EmbeddedWebView() : PlatformService(ServiceKind::WebView) {}

    // A new page whose view is a child of `parent`; it loads nothing until told to.
    virtual std::unique_ptr<WebPage> createPage(QWidget *parent, WebPageCallbacks callbacks) = 0;
};

} // namespace kestrevan::platform
