/*
 * Tests the host's main window: how it opens, which services are registered beside it, how its
 * size is settled before it shows, and how closing or destroying it ends the event loop. The tests
 * share the process-wide PlatformRegistry and the fixture's window pointer, so both have to be
 * emptied before another window is opened. A window comes from startHost, from openMainWindow, or
 * by hand through registerPlatformServices followed by appMain. Much of start-up is queued, so
 * tests that depend on it wait on the event loop before they check anything.
 */
#include "app/host.h"
#include "app/main_host_window.h"
#include "app_main.h"
#include "core/di/process_instance.h"
#include "core/services/key_value_box.h"
#include "core/services/storage_service.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "manual_clock.h"
#include "wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestrevan;
using platform::PlatformRegistry;
using platform::ServiceKind;

namespace {

class HostWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Several tests end with the window already gone; the pointer is then null and the delete
        // does nothing. The window goes before the registry is emptied.
        delete window.data();
        PlatformRegistry::instance().clear();
    }

    // Call this only once the services are registered. The check is an EXPECT because the ASSERT
    // macros return without a value, which a function returning a reference cannot do.
    platform::WindowManager &windowManager()
    {
        auto *wm = PlatformRegistry::instance().find<platform::WindowManager>(ServiceKind::WindowManager);
        EXPECT_NE(wm, nullptr);
        return *wm;
    }

    // Becomes null by itself when the window is deleted, which is how the closing tests see that
    // it is gone.
    QPointer<host::MainHostWindow> window;
};

// Shrinks a window that is not shown yet just before the window manager's first queued call (the
// ready callback) runs.
class ShrinkBeforeReady : public QObject {
public:
    ShrinkBeforeReady(QWidget &window, QObject &windowManager, QSize size) : m_window(&window), m_size(size)
    {
        // A queued call reaches its receiver as a MetaCall event, and a filter sees that event
        // before the receiver does. Install this before appMain so that the first such call is not
        // missed.
        windowManager.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Acts once only: later queued calls must not undo the size that the ready callback has
        // chosen.
        if (event->type() == QEvent::MetaCall && !m_done && m_window && !m_window->isVisible()) {
            m_done = true;
            // The minimum has to go first, because resize() never takes a widget below its minimum
            // size.
            m_window->setMinimumSize(0, 0);
            m_window->resize(m_size);
        }
        // Returning false passes the event on, so the queued call still runs and now finds the
        // shrunken window.
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QSize m_size;
    bool m_done = false;
};

} // namespace

TEST_F(HostWindowTest, OpensTheDesignSizedFramelessWindowCentred)
{
    window = &host::startHost(PlatformRegistry::instance());
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));

    EXPECT_EQ(window->size(), QSize(1440, 900));
    EXPECT_EQ(window->minimumSize(), QSize(1280, 800));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    // Allows one pixel in all for integer rounding: one pixel off on a single axis passes, one off
    // on both adds up to 2 and fails.
    EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 1);

    // The content fills the whole window.
    EXPECT_EQ(window->view().geometry(), window->rect());
}

TEST_F(HostWindowTest, TheWindowIsShownBeforeAnyOtherWork)
{
    window = &host::openMainWindow(PlatformRegistry::instance());
    // Without a turn of the event loop: shown, at its design size, its manager registered last.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1440, 900));
    EXPECT_EQ(window->minimumSize(), QSize(1280, 800));
    EXPECT_EQ(PlatformRegistry::instance().registrationOrder().back(), ServiceKind::WindowManager);
    EXPECT_TRUE(windowManager().isVisible());
}

TEST_F(HostWindowTest, StartUpBeginsATurnAfterTheFirstPaintOrAfterItsWait)
{
    window = &host::openMainWindow(PlatformRegistry::instance());
    int started = 0;
    host::whenOnScreen(*window, [&] { ++started; });
    // Still zero, since the callback must not run from inside whenOnScreen itself.
    EXPECT_EQ(started, 0);
    ASSERT_TRUE(test::waitUntil([&] { return started == 1; }));
    // A second paint must not start things again.
    window->repaint();
    test::drainEvents();
    EXPECT_EQ(started, 1);

    // A window that never paints (kept minimised, say) starts after the wait, once.
    test::ManualClock clock;
    // Taken over only now, so the first half ran on the real clock. The override lasts until the
    // end of the test.
    test::ScopedClockOverride clockScope(clock);
    host::MainHostWindow hidden;
    int late = 0;
    host::whenOnScreen(hidden, [&] { ++late; });
    // Stops one millisecond short of the wait to pin the boundary; the next step supplies that
    // last millisecond.
    test::advanceSettling(clock, host::kOnScreenWait - std::chrono::milliseconds(1));
    EXPECT_EQ(late, 0);
    test::advanceSettling(clock, std::chrono::milliseconds(1));
    test::drainEvents();
    EXPECT_EQ(late, 1);
    // A first paint that comes after the wait has run out must not call back a second time.
    hidden.show();
    hidden.repaint();
    test::drainEvents();
    EXPECT_EQ(late, 1);
}

TEST_F(HostWindowTest, PaintsTheBackgroundColourEverywhere)
{
    window = &host::startHost(PlatformRegistry::instance());
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    const QImage image = window->grab().toImage();
    const QColor expected = QColor::fromRgba(0xFF04080E);
    // The centre and the four corner pixels of a 1440 by 900 image, whose last column is 1439 and
    // last row 899.
    for (QPoint p : {QPoint(0, 0), QPoint(1439, 0), QPoint(720, 450), QPoint(0, 899), QPoint(1439, 899)})
        EXPECT_EQ(image.pixelColor(p), expected) << p.x() << "," << p.y();
}

TEST_F(HostWindowTest, RegistersTheNativeServicesInOrder)
{
    window = &host::startHost(PlatformRegistry::instance());
    const std::vector<ServiceKind> expected{
        ServiceKind::DeepLinks,   ServiceKind::Connectivity, ServiceKind::FilePicker,
        ServiceKind::WebView,     ServiceKind::SecureStorage, ServiceKind::Hotkeys,
        ServiceKind::PackageInfo, ServiceKind::StandardDirectories, ServiceKind::ScreenInfo,
        ServiceKind::ErrorReports, ServiceKind::UrlLauncher, ServiceKind::WindowManager,
    };
    const auto &registry = PlatformRegistry::instance();
    EXPECT_EQ(registry.registrationOrder(), expected);

    // Services missing from this set, such as Hotkeys and ScreenInfo, are registered all the same
    // but report themselves unavailable. Looking one up therefore still gives an object.
    const QSet<ServiceKind> available{ServiceKind::FilePicker, ServiceKind::WebView, ServiceKind::SecureStorage,
                                      ServiceKind::PackageInfo, ServiceKind::StandardDirectories, ServiceKind::UrlLauncher,
                                      ServiceKind::WindowManager};
    for (ServiceKind kind : expected)
        EXPECT_EQ(registry.get(kind)->isAvailable(), available.contains(kind)) << qPrintable(serviceKey(kind));
}

TEST_F(HostWindowTest, AnAlreadyVisibleWindowOnlyGetsItsMinimumSize)
{
    window = new host::MainHostWindow;
    host::registerPlatformServices(PlatformRegistry::instance(), *window);
    // Larger than 1280 by 800 on both axes, so applying the minimum size gives no reason to grow
    // the window.
    window->setGeometry(10, 20, 1300, 850);
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));

    appMain(window->view());
    // The window step comes after the earlier start-up steps, which answer on the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return window->minimumSize() == QSize(1280, 800); }));
    EXPECT_EQ(window->size(), QSize(1300, 850));
    EXPECT_EQ(window->pos(), QPoint(10, 20));
}

TEST_F(HostWindowTest, AWindowKeptTooSmallIsResizedAndCentredBeforeItShows)
{
    struct Case {
        QSize keptBySystem; // the size the window has when it is ready to show
        QSize shown;
    };
    // Falling below the minimum on one axis is enough to bring back the full design size: 1440 by
    // 700 fails on height alone. Exactly 1280 by 800 is kept, while one pixel less on both axes is
    // not.
    const Case cases[] = {
        {{1000, 900}, {1440, 900}},
        {{1440, 700}, {1440, 900}},
        {{1279, 799}, {1440, 900}},
        {{1280, 800}, {1280, 800}},
        {{1300, 820}, {1300, 820}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.keptBySystem.width() << "x" << c.keptBySystem.height());
        window = new host::MainHostWindow;
        host::registerPlatformServices(PlatformRegistry::instance(), *window);
        // The ready callback runs from the event loop: shrink the window before it does, as a
        // system that ignored the requested size would.
        ShrinkBeforeReady shrink(*window, windowManager(), c.keptBySystem);
        appMain(window->view());
        ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));

        EXPECT_EQ(window->size(), c.shown);
        // Only a resized window is expected to be centred; for one that kept its size the position
        // is not checked.
        if (c.shown != c.keptBySystem) {
            const QPoint screenCentre = window->screen()->availableGeometry().center();
            EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 1);
        }
        // TearDown runs once per test, not once per case, so each case clears its own window and
        // services for the next.
        delete window.data();
        PlatformRegistry::instance().clear();
    }
}

TEST_F(HostWindowTest, DestroyingTheWindowEndsTheApplicationWithCodeZero)
{
    window = &host::startHost(PlatformRegistry::instance());
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    // Queued so that it runs inside exec(); an exit requested before the loop starts would have no
    // effect.
    QTimer::singleShot(0, [this] { windowManager().destroy(); });
    QTimer watchdog; // only guards against a hang if the exit never comes
    watchdog.setSingleShot(true);
    // The code differs from the expected 0, so a hang shows up as a failed check after ten
    // seconds.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(window.isNull());
}

TEST_F(HostWindowTest, CloseIsOnlyAnnouncedWhilePrevented)
{
    window = &host::startHost(PlatformRegistry::instance());
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    auto &wm = windowManager();
    QSignalSpy closeRequested(&wm, &platform::WindowManager::closeRequested);

    // Once start-up has built it, the root view prevents the close and runs its quit sequence,
    // which destroys the window.
    ASSERT_TRUE(test::waitUntil([&] { return wm.isPreventClose(); }));
    // The refused close returns false while the window still exists; it disappears later, from the
    // event loop.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(test::waitUntil([&] { return window.isNull(); }));
    EXPECT_EQ(closeRequested.count(), 1);
}

TEST_F(HostWindowTest, ClosingTheWindowWhileStartUpRunsStillPutsTheStoresWritesOnDisk)
{
    window = &host::startHost(PlatformRegistry::instance());
    // find() can give null early in start-up, so the pointer is tested before the store is asked
    // whether it is ready.
    ASSERT_TRUE(test::waitUntil([] {
        auto *storage = ProcessInstance<StorageService>::find();
        return storage && storage->isInitialized();
    }));
    StorageService &storage = StorageService::instance();
    storage.updateSettingsBox().put(QStringLiteral("written_before_close"), QStringLiteral("kept"));
    // Worked out while the store is up, because the file is read only after the event loop has
    // ended.
    const QString file = QDir(storage.directory()).filePath(QStringLiteral("update_settings.box.json"));
    // The root view is not built yet: the close is not announced; the window goes, and so does
    // the event loop.
    ASSERT_FALSE(windowManager().isPreventClose());
    // With the window as context, the call is dropped if the window is deleted first.
    QTimer::singleShot(0, window.data(), [this] { window->close(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(window.isNull());

    QFile box(file);
    ASSERT_TRUE(box.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(box.readAll()).object().value("written_before_close"), QJsonValue("kept"));
}

TEST_F(HostWindowTest, WithoutPreventCloseTheWindowClosesUnannounced)
{
    window = &host::startHost(PlatformRegistry::instance());
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    auto &wm = windowManager();
    QSignalSpy closeRequested(&wm, &platform::WindowManager::closeRequested);

    wm.setPreventClose(false);
    EXPECT_TRUE(window->close());
    // Gives a queued announcement or deletion its turn, so that a count of zero means something.
    test::drainEvents();
    EXPECT_EQ(closeRequested.count(), 0);
    EXPECT_TRUE(window.isNull());
}
