// The application's root view as start-up builds it, inside the zoom layer, at three zoom steps.
#include "../gallery_registry.h"

#include "core/di/process_instance.h"
#include "presentation/providers/auth_source.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/root/app_root.h"

#include <map>
#include <memory>

namespace kestrevan::gallery {
namespace {

class NoAccount final : public AuthSource {
public:
    using AuthSource::AuthSource;
    AuthState state() const override { return AuthState::Unauthenticated; }
    QString token() const override { return {}; }
    QString steamId() const override { return {}; }
    bool isNewSignup() const override { return false; }
};

// The root view of a launch with no account, with the process's zoom at `step`.
class ZoomedRootView final : public QWidget {
public:
    explicit ZoomedRootView(UiScaleController &zoom)
    {
        ProcessInstance<UiScaleController>::Scope installed(zoom);
        installAppRoot(*this, *new NoAccount(this));
    }
};

// One controller per step, for as long as the gallery runs.
UiScaleController &zoomAt(double step)
{
    static std::map<double, std::unique_ptr<UiScaleController>> controllers;
    auto &controller = controllers[step];
    if (!controller) {
        controller = std::make_unique<UiScaleController>();
        controller->load(step);
    }
    return *controller;
}

Entry zoomed(const char *name, const char *step, double value)
{
    return {QString::fromLatin1(name),
            QStringLiteral("The root view at the %1 zoom step (%2)").arg(QLatin1String(step)).arg(value),
            {QSize(1440, 900)},
            [value] { return std::make_unique<ZoomedRootView>(zoomAt(value)); }};
}

const Registration kSmall(zoomed("ui_zoom_small", "Small", 0.9));
const Registration kNormal(zoomed("ui_zoom_normal", "Normal", 1.0));
const Registration kLargest(zoomed("ui_zoom_largest", "Largest", 1.5));

} // namespace
} // namespace kestrevan::gallery
