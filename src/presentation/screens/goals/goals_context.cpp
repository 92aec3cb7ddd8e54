/*
 * Gathers the providers for the goals widgets by climbing from the given widget, itself included,
 * through its parents to the nearest MyApp and searching that object's provider tree. With no
 * MyApp on the way the provider pointers stay null; the two card hooks are left empty in both
 * cases.
 */
#include "presentation/screens/goals/goals_context.h"

#include "core/di/provider_tree.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/root/my_app.h"

namespace kestrevan {

GoalsContext GoalsContext::fromApp(QWidget *widget)
{
    GoalsContext context;
    MyApp *app = nullptr;
    for (QWidget *w = widget; w && !app; w = w->parentWidget())
        app = qobject_cast<MyApp *>(w);
    if (!app)
        return context;
    ProviderTree &tree = app->providers();
    context.goals = tree.find<GoalSettingProvider>();
    context.performance = tree.find<PerformanceProvider>();
    context.profile = tree.find<ProfileProvider>();
    context.tour = tree.find<TourProvider>();
    return context;
}

} // namespace kestrevan
