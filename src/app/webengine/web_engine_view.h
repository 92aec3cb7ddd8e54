#pragma once

#include "platform/embedded_web_view.h"

namespace kestrevan::host {

// The embedded web view on Qt WebEngine: each page gets an off-the-record profile without HTTP
// cache, runs page scripts, and gets no script bridge, downloads, new windows or permissions;
// local content reaches neither files nor remote URLs. The engine's headers stay in the .cpp.
class WebEngineViewService final : public platform::EmbeddedWebView {
public:
    std::unique_ptr<platform::WebPage> createPage(QWidget *parent, platform::WebPageCallbacks callbacks) override;
};

} // namespace kestrevan::host
