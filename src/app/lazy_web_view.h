#pragma once

#include "platform/embedded_web_view.h"

#include <QString>

#include <memory>

namespace kestrevan::host {

// The web view service whose engine is loaded on the first page: the module beside the
// executable ("libkestrevan_webengine.so") brings the web engine's libraries with it, so a start
// that shows no page never loads them. A module that cannot be loaded gives no page.
class LazyWebView final : public platform::EmbeddedWebView {
public:
    // `moduleDirectory` holds the module; empty: the executable's folder.
    explicit LazyWebView(QString moduleDirectory = {});
    ~LazyWebView() override;

    std::unique_ptr<platform::WebPage> createPage(QWidget *parent, platform::WebPageCallbacks callbacks) override;

    bool isLoaded() const { return m_engine != nullptr; }

private:
    platform::EmbeddedWebView *engine();

    QString m_directory;
    std::unique_ptr<platform::EmbeddedWebView> m_engine;
    bool m_failed = false;
};

} // namespace kestrevan::host
