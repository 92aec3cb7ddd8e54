#include "app/lazy_web_view.h"

#include "app/webengine/web_engine_module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>
#include <QOpenGLContext>

// Qt's setter of the context every other context shares with. Qt makes that context when the
// application starts, but only with AA_ShareOpenGLContexts set before then, and making it there
// loads the OpenGL driver into every start (about 140 ms and 57 MiB measured here).
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace kestrevan::host {

namespace {

// What the web engine expects the application to have made at start: the shared OpenGL context.
void makeTheSharedOpenGLContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *shared = new QOpenGLContext(QCoreApplication::instance()); // kept for the process
    // Without OpenGL (the offscreen platform) the engine draws in software, but still asks the
    // context for its format: it gets the context even then, as Qt's own start-up gives it.
    if (!shared->create())
        qDebug().noquote() << "[WebView] no OpenGL here; pages draw in software";
    qt_gl_set_global_share_context(shared);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace

LazyWebView::LazyWebView(QString moduleDirectory) : m_directory(std::move(moduleDirectory)) {}

LazyWebView::~LazyWebView() = default;

platform::EmbeddedWebView *LazyWebView::engine()
{
    if (m_engine || m_failed)
        return m_engine.get();
    makeTheSharedOpenGLContext();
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
