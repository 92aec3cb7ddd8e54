// The gating pieces together: a real window watched by the lifecycle hub, the application-wide
// tickers flag, a foreground-gated periodic and hibernation through a fake window manager that
// minimises and restores the real window.
#include "core/services/hibernation_service.h"
#include "fake_window_manager.h"
#include "motion_test_fixture.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/focus_gated_periodic.h"
#include "presentation/widgets/motion/lifecycle_hub.h"
#include "presentation/widgets/motion/window_hibernation_toolkit.h"
#include "wait.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QWidget>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

using L = LifecycleState;

class PaintCounter final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::black);
    }
};

class ForegroundGatingTest : public test::MotionTest {
protected:
    ForegroundGatingTest()
    {
        window.resize(400, 300);
        window.show();
        hub().overrideApplicationStateForTesting(Qt::ApplicationActive);
        hub().start(&window);
        wm.onMinimize = [this] { window.showMinimized(); };
        wm.onRestore = [this] { window.showNormal(); };
        service.attachShell({&wm, &toolkit});
    }
    ~ForegroundGatingTest() override { m_hub.stop(); }
    LifecycleHub &hub() { return m_hub; }

    // Runs what is queued, then moves the clock timer by timer, running what each one starts.
    void run(std::chrono::milliseconds d = 0ms)
    {
        test::advanceSettling(clock, d);
    }

    LifecycleHub m_hub{AppLifecycle::instance()};
    PaintCounter window;
    test::FakeWindowManager wm;
    WindowHibernationToolkit toolkit{&window};
    HibernationService service{{AppLifecycle::instance(), [] { return true; }, nullptr, &clock}};
};

} // namespace

TEST_F(ForegroundGatingTest, TickersAndPeriodicsFollowTheWindowThroughFocusChangesAndAMatch)
{
    TickersEnabled &tickers = TickersEnabled::app();
    QSignalSpy tickerChanges(&tickers, &TickersEnabled::valueChanged);
    int refreshes = 0;
    FocusGatedPeriodic refresh(QStringLiteral("game_analysis_refresh"), 60s, [&] { ++refreshes; });
    refresh.start();
    ASSERT_EQ(AppLifecycle::instance().state(), L::Resumed);

    // Inactive, then back within 400 ms: the tickers never stop; the periodic paused and catches up.
    hub().overrideApplicationStateForTesting(Qt::ApplicationInactive);
    EXPECT_TRUE(refresh.isPaused()) << "no grace for periodic work";
    run(400ms);
    hub().overrideApplicationStateForTesting(Qt::ApplicationActive);
    EXPECT_TRUE(tickers.value());
    EXPECT_FALSE(tickers.isMutePending());
    EXPECT_EQ(tickerChanges.count(), 0);
    EXPECT_EQ(refreshes, 1);

    // Inactive for 500 ms: off.
    hub().overrideApplicationStateForTesting(Qt::ApplicationInactive);
    run(499ms);
    EXPECT_TRUE(tickers.value());
    run(1ms);
    EXPECT_FALSE(tickers.value());
    hub().overrideApplicationStateForTesting(Qt::ApplicationActive);
    EXPECT_TRUE(tickers.value());
    EXPECT_EQ(refreshes, 2);

    // A match: the window is minimised and counts as hidden, so everything stops at once.
    int frames = 0;
    AnimationValue breathing([&] { ++frames; });
    ASSERT_TRUE(breathing.repeat(0.0, 1.0, 1000ms));
    service.hibernate(QStringLiteral("match_started webhook"));
    run();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_EQ(AppLifecycle::instance().state(), L::Hidden);
    EXPECT_FALSE(tickers.value());
    EXPECT_TRUE(refresh.isPaused());
    EXPECT_FALSE(AnimationTicker::instance().isTicking());
    const int framesAtHibernate = frames;
    run(120s);
    EXPECT_EQ(service.state(), HibernationState::Hibernating);
    EXPECT_EQ(frames, framesAtHibernate);
    EXPECT_EQ(refreshes, 2);

    // The match ends: the window comes back; the periodic ticks at once, then every minute.
    service.wake(QStringLiteral("match_ended webhook"), true);
    run();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(AppLifecycle::instance().state(), L::Resumed);
    EXPECT_TRUE(tickers.value());
    EXPECT_EQ(refreshes, 3);
    run(60s);
    EXPECT_EQ(refreshes, 4);
    EXPECT_EQ(service.state(), HibernationState::Awake);
}

TEST_F(ForegroundGatingTest, TheToolkitPaintsOnDemandAndReportsWhatItHas)
{
    EXPECT_TRUE(test::waitUntil([&] { return toolkit.framesEnabled(); })) << "once the system exposed it";
    const int before = window.paints;
    bool frameEnded = false;
    toolkit.pumpFrame([&] { frameEnded = true; });
    EXPECT_EQ(window.paints, before + 1) << "painted now";
    EXPECT_FALSE(frameEnded) << "reported on the next turn";
    test::drainEvents();
    EXPECT_TRUE(frameEnded);

    const qreal ratio = window.devicePixelRatioF();
    EXPECT_EQ(toolkit.firstViewPhysicalSize(), QSizeF(400 * ratio, 300 * ratio));

    std::optional<RendererCacheAnswer> answer;
    toolkit.setRendererCacheBytes(HibernationService::kHibernatingRendererCacheBytes,
                                  [&](RendererCacheAnswer a, const QString &) { answer = a; });
    EXPECT_EQ(answer, RendererCacheAnswer::NotSupported);

    QPixmapCache::insert(QStringLiteral("portrait"), QPixmap(16, 16));
    QPixmap found;
    ASSERT_TRUE(QPixmapCache::find(QStringLiteral("portrait"), &found));
    EXPECT_TRUE(WindowHibernationToolkit::purgeImageCaches().isFinished());
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("portrait"), &found));

    window.hide();
    EXPECT_FALSE(toolkit.framesEnabled());
    WindowHibernationToolkit gone(nullptr);
    EXPECT_FALSE(gone.framesEnabled());
    EXPECT_EQ(gone.firstViewPhysicalSize(), std::nullopt);
    bool goneEnded = false;
    gone.pumpFrame([&] { goneEnded = true; });
    test::drainEvents();
    EXPECT_TRUE(goneEnded) << "the answer always comes";
}
