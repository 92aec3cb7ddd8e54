#include "app/lazy_web_view.h"

#include "app/webengine/web_engine_module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>

namespace kestrevan::host {

LazyWebView::LazyWebView(QString moduleDirectory) : m_directory(std::move(moduleDirectory)) {}

LazyWebView::~LazyWebView() = default;

platform::EmbeddedWebView *LazyWebView::engine()
{
    if (m_engine || m_failed)
        return m_engine.get();
    const QString directory = m_directory.isEmpty() ? QCoreApplication::applicationDirPath() : m_directory;
    // Never unloaded: pages and their widgets live in the module's code until the process ends.
    QLibrary module(directory + QLatin1Char('/') + QLatin1String(kKestrevanWebEngineModule));
    const auto create = reinterpret_cast<KestrevanWebEngineFactory>(module.resolve(kKestrevanWebEngineFactory));
    if (!create) {
        m_failed = true;
        qWarning().noquote() << "[WebView] the web engine could not be loaded:" << module.errorString();
        return nullptr;
    }
    m_engine.reset(create());
    return m_engine.get();
}

std::unique_ptr<platform::WebPage> LazyWebView::createPage(QWidget *parent, platform::WebPageCallbacks callbacks)
{
    platform::EmbeddedWebView *real = engine();
    return real ? real->createPage(parent, std::move(callbacks)) : nullptr;
}

} // namespace kestrevan::host
