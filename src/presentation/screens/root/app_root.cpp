/*
 * Assembles the application's widget tree inside a given view: the providers first, then the frame
 * and display measurements, then MyApp, with the zoom layer around it when there is a
 * UiScaleController. The performance monitor, Sentry, analytics and the scale controller are
 * looked up in the process rather than passed in, and a missing one just leaves its wiring out.
 * What is built here hangs under the view and goes when the view does.
 */
#include "presentation/screens/root/app_root.h"

#include "core/di/process_instance.h"
#include "core/services/analytics_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/sentry_service.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/root/app_scale_shell.h"
#include "presentation/screens/root/frame_timings_fan_out.h"
#include "presentation/screens/root/my_app.h"
#include "presentation/screens/root/ui_scale_shortcuts.h"
#include "presentation/widgets/common/frame_probe.h"
#include "root/app_providers.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace kestrevan {

namespace {

// Owns what has no QObject parent of its own, for the life of the view.
class RootWiring final : public QObject {
public:
    using QObject::QObject;
    std::unique_ptr<FrameTimingsFanOut> fanOut;
    ~RootWiring() override
    {
        // The destructor body runs before fanOut is destroyed, so the monitor lets go of the
        // source while it still exists. The lookup is repeated because the monitor may be gone by
        // then.
        if (auto *perf = ProcessInstance<PerfMonitor>::find(); perf && fanOut)
            perf->detachFrameSource(fanOut.get());
    }
};

void wireDisplayFigures(QWidget &window)
{
    QPointer<QWidget> guard(&window);
    if (auto *sentry = ProcessInstance<SentryService>::find()) {
        sentry->setDisplayMetricsProvider([guard]() -> std::optional<DisplayMetrics> {
            // This can be asked after the window is gone, so it falls back to the primary screen
            // and answers nothing when there is no screen at all.
            QScreen *screen = guard && guard->screen() ? guard->screen() : QGuiApplication::primaryScreen();
            if (!screen)
                return std::nullopt;
            const double ratio = screen->devicePixelRatio();
            const QSize size = screen->size();
            // QScreen gives its size in device-independent pixels: 1280 by 720 at a ratio of 1.5
            // is reported as 1920 by 1080.
            return DisplayMetrics{size.width() * ratio, size.height() * ratio, ratio, screen->refreshRate()};
        });
    }
    if (auto *analytics = ProcessInstance<AnalyticsService>::find()) {
        analytics->setDisplayCountProvider([]() -> std::optional<int> {
            const int count = int(QGuiApplication::screens().size());
            return count > 0 ? std::optional<int>(count) : std::nullopt;
        });
    }
}

} // namespace

MyApp &installAppRoot(QWidget &view, AuthSource &auth, AppRootInputs inputs)
{
    AppProviderInputs providerInputs;
    providerInputs.restoredAuth = &auth;
    providerInputs.coach = std::move(inputs.coach);
    providerInputs.coachUpdater = inputs.coachUpdater;
    providerInputs.updateService = inputs.updateService;
    providerInputs.binaryUpdate = inputs.binaryUpdate;
    providerInputs.coachPatch = inputs.coachPatch;
    auto *providers = new ProviderTree(getAppProviders(std::move(providerInputs)), &view);

    // Taken once, so the view should already sit in its final window: the probe and the display
    // figures keep to this one.
    QWidget *window = view.window();
    auto *wiring = new RootWiring(&view);
    if (auto *perf = ProcessInstance<PerfMonitor>::find()) {
        auto *probe = new FrameProbe(window, &view);
        wiring->fanOut = std::make_unique<FrameTimingsFanOut>(*probe, [](const QList<FrameTiming> &frames) {
            // Looked up for each batch of frames, so the lambda holds no pointer to the service.
            if (auto *analytics = ProcessInstance<AnalyticsService>::find())
                analytics->onFrameTimings(frames);
        });
        perf->attachFrameSource(wiring->fanOut.get());
    }
    wireDisplayFigures(*window);

    MyApp::Options options;
    options.quit.steps = std::move(inputs.quit);
    options.coachLog = std::move(inputs.coachLog);
    options.mainLayout = mainLayoutFactory(std::move(inputs.mainLayout));
    options.window = platform::PlatformRegistry::instance().find<platform::WindowManager>(
        platform::ServiceKind::WindowManager);
    auto *root = new MyApp(*providers, std::move(options), &view);
    // Outside everything else: the zoom layer, its keys around the application.
    QWidget *content = root;
    // Without a controller MyApp goes into the layout directly; the reference returned is to MyApp
    // either way, not to the shell.
    if (auto *zoom = ProcessInstance<UiScaleController>::find())
        content = new AppScaleShell(*zoom, new UiScaleShortcuts(*zoom, root), &view);
    // A layout the view already has is kept, margins included.
    if (!view.layout()) {
        auto *layout = new QVBoxLayout(&view);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    view.layout()->addWidget(content);
    return *root;
}

} // namespace kestrevan
