/*
 * Shows web pages through Qt WebEngine. createPage makes a WebEnginePage that owns a profile, a
 * guarded page and the widget showing it, and turns the engine's signals into the caller's
 * callbacks. A navigation goes from the engine through the guarded page to the navigation
 * callback, whose answer lets it go on or stops it; progress, stops and failures take the same way
 * but need no answer. Both page objects read one set of callbacks, held by WebEnginePage, so that
 * set must outlive the engine page. Script results come back later and are dropped once the page
 * or the asker is gone.
 */
#include "app/webengine/web_engine_view.h"

#include <QMetaEnum>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kestrevan::host {

namespace {

// Hands every navigation to the application and opens no windows.
class GuardedWebEnginePage final : public QWebEnginePage {
public:
    // Keeps a reference to the owner's callbacks, not a copy: WebEnginePage deletes this page in
    // its destructor body, before its own members go.
    GuardedWebEnginePage(QWebEngineProfile *profile, const platform::WebPageCallbacks &callbacks)
        : QWebEnginePage(profile), m_callbacks(callbacks)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // Without a navigation callback nothing loads: the default is to refuse.
        if (!m_callbacks.navigation)
            return false;
        platform::WebNavigation navigation;
        if (!url.isEmpty())
            navigation.url = url;
        navigation.isMainFrame = isMainFrame;
        // Only a clicked link counts as the user's doing; typed addresses, form submissions,
        // reloads and history moves arrive with this false.
        navigation.userInitiated = type == NavigationTypeLinkClicked;
        return m_callbacks.navigation(navigation) == platform::NavigationDecision::Allow;
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    // The page's console is not ours to log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    const platform::WebPageCallbacks &m_callbacks;
};

// A value without a name makes valueToKey return null, which fromLatin1 turns into a null string.
QString errorDomainName(QWebEngineLoadingInfo::ErrorDomain domain)
{
    return QString::fromLatin1(QMetaEnum::fromType<QWebEngineLoadingInfo::ErrorDomain>().valueToKey(domain));
}

class WebEnginePage final : public platform::WebPage {
public:
    // Relies on the declaration order of the members: the callbacks and the profile must exist
    // before the page, which takes both.
    WebEnginePage(QWidget *parent, platform::WebPageCallbacks callbacks)
        : m_callbacks(std::move(callbacks)), m_profile(new QWebEngineProfile), // no storage name: off the record
          m_page(new GuardedWebEnginePage(m_profile, m_callbacks)), m_view(new QWebEngineView(parent))
    {
        m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_profile,
                         [](QWebEngineDownloadRequest *download) { download->cancel(); });

        QWebEngineSettings *settings = m_page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);

        QWebEnginePage *page = m_page;
        // Each request is answered straight away, so a page does not wait on a prompt that nobody
        // shows.
        QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                         [page](const QUrl &origin, QWebEnginePage::Feature feature) {
                             page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                         });
        // The page is the context of these connections, so they end with it, before the callbacks
        // they read are destroyed.
        QObject::connect(page, &QWebEnginePage::loadProgress, page, [this](int progress) {
            if (m_callbacks.progressChanged)
                m_callbacks.progressChanged(progress);
        });
        QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                         [this](const QWebEngineLoadingInfo &info) { onLoadingChanged(info); });
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
    }

    // The order matters: the flag falls first, because deleting the page can run pending script
    // callbacks with an invalid result. The page goes before its profile, as Qt WebEngine
    // requires.
    ~WebEnginePage() override
    {
        *m_alive = false;
        delete m_view.data(); // gone already when its parent went first
        delete m_page;
        delete m_profile;
    }

    QWidget *widget() const override { return m_view; }

    void load(const QUrl &url) override { m_page->load(url); }

    void evaluate(const QString &script, QObject *context, ScriptDone done) override
    {
        // The answer comes later, so the callback shares the flag and holds the context weakly.
        // With a null context the script still runs, but done is never called.
        QPointer<QObject> guard(context);
        std::shared_ptr<bool> alive = m_alive;
        m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                              [guard, alive, done = std::move(done)](const QVariant &result) {
                                  if (!*alive || !guard || !done)
                                      return;
                                  done(result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
                              });
    }

private:
    // Only the main frame's loads come here: a sub-frame's failure reports nothing.
    void onLoadingChanged(const QWebEngineLoadingInfo &info)
    {
        const platform::WebRequest request{info.url(), true};
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            if (m_callbacks.loadStopped)
                m_callbacks.loadStopped();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // In this domain the error code is the HTTP status, such as 404, so it goes to
            // httpError and never to loadError, even when httpError is not set. A failure in
            // another domain, such as a refused connection, goes to loadError with its text and
            // domain name.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                if (m_callbacks.httpError)
                    m_callbacks.httpError(request, info.errorCode());
            } else if (m_callbacks.loadError) {
                m_callbacks.loadError(request, {info.errorString(), errorDomainName(info.errorDomain())});
            }
            break;
        case QWebEngineLoadingInfo::LoadStartedStatus:
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            break;
        }
    }

    platform::WebPageCallbacks m_callbacks;
    // Shared with each pending script callback, which can so read it after this object is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QWebEngineProfile *m_profile;
    GuardedWebEnginePage *m_page;
    // The parent widget may delete the view first; this then turns null, and widget() returns
    // null.
    QPointer<QWebEngineView> m_view;
};

} // namespace

// Each call makes a new profile, so two pages share no cookies.
std::unique_ptr<platform::WebPage> WebEngineViewService::createPage(QWidget *parent,
                                                                    platform::WebPageCallbacks callbacks)
{
    return std::make_unique<WebEnginePage>(parent, std::move(callbacks));
}

} // namespace kestrevan::host
