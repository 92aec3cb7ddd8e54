/*
 * Checks that AppViewServices takes over the process-wide view helpers while it lives and puts
 * back the former ones at its end, and that its lifecycle hub drives its own lifecycle object. The
 * addresses are noted first, compared inside a block, and compared again once the block has
 * destroyed the services.
 */
#include "root/views/app_view_services.h"

#include "core/navigation/navigation_history.h"
#include "core/utils/app_lifecycle.h"
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/motion/animation_ticker.h"
#include "presentation/widgets/motion/lifecycle_hub.h"
#include "presentation/widgets/shell/window_manager_controls.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace kestrevan {
namespace {

TEST(AppViewServices, InstallsItsHelpersForItsLifetimeAndPutsBackTheOnesBefore)
{
    AppLifecycle *lifecycleBefore = &AppLifecycle::instance();
    AnimationTicker *tickerBefore = &AnimationTicker::instance();
    FocusHighlight *highlightBefore = &FocusHighlight::instance();
    NetworkImageLoader *imagesBefore = &NetworkImageLoader::instance();
    {
        // Declared before the services, so the cache folder is still there when they are
        // destroyed.
        test::TempDir caches;
        AppViewServices views({nullptr, caches.path()});
        EXPECT_EQ(&AppLifecycle::instance(), &views.lifecycle());
        EXPECT_EQ(&AnimationTicker::instance(), &views.ticker());
        EXPECT_EQ(&FocusHighlight::instance(), &views.focusHighlight());
        EXPECT_EQ(&NetworkImageLoader::instance(), &views.images());
        EXPECT_EQ(&NavigationHistory::instance(), &views.history());
        EXPECT_EQ(&WindowManagerControls::instance(), &views.windowControls());
        EXPECT_EQ(views.images().diskCacheDirectory(), caches.filePath(QStringLiteral("network_images")));

        // The hub feeds the services' own lifecycle.
        QWidget window;
        // Fixes the application state the hub sees, so the result does not depend on whether the
        // test window really gets focus.
        views.lifecycleHub().overrideApplicationStateForTesting(Qt::ApplicationActive);
        views.lifecycleHub().start(&window);
        window.show();
        EXPECT_EQ(views.lifecycle().state(), LifecycleState::Resumed);
        // Stopped while the window exists; the window is the later local and is destroyed before
        // the services.
        views.lifecycleHub().stop();
    }
    EXPECT_EQ(&AppLifecycle::instance(), lifecycleBefore);
    EXPECT_EQ(&AnimationTicker::instance(), tickerBefore);
    EXPECT_EQ(&FocusHighlight::instance(), highlightBefore);
    EXPECT_EQ(&NetworkImageLoader::instance(), imagesBefore);
}

} // namespace
} // namespace kestrevan
