#pragma once

namespace kestrevan::platform {
class EmbeddedWebView;
}

// The web engine module's one symbol: a new web view service, owned by the caller.
using KestrevanWebEngineFactory = kestrevan::platform::EmbeddedWebView *(*)();
inline constexpr char kKestrevanWebEngineModule[] = "kestrevan_webengine";
inline constexpr char kKestrevanWebEngineFactory[] = "kestrevan_create_web_engine_view";
