// The entry of the web engine module, which the host loads when the first web page is asked for:
// the engine's libraries stay out of every start that shows no page.
#include "app/webengine/web_engine_module.h"

#include "app/webengine/web_engine_view.h"

extern "C" Q_DECL_EXPORT kestrevan::platform::EmbeddedWebView *kestrevan_create_web_engine_view()
{
    return new kestrevan::host::WebEngineViewService;
}
