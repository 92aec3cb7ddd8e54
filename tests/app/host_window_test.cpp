#include "app/host.h"
#include "app/main_host_window.h"
#include "app_main.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "wait.h"

#include <QApplication>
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
        delete window.data();
        PlatformRegistry::instance().clear();
    }

    platform::WindowManager &windowManager()
    {
        auto *wm = PlatformRegistry::instance().find<platform::WindowManager>(ServiceKind::WindowManager);
        EXPECT_NE(wm, nullptr);
        return *wm;
    }

    QPointer<host::MainHostWindow> window;
};

// Shrinks a window that is not shown yet just before the window manager's first queued call (the
// ready callback) runs.
class ShrinkBeforeReady : public QObject {
public:
    ShrinkBeforeReady(QWidget &window, QObject &windowManager, QSize size) : m_window(&window), m_size(size)
    {
        windowManager.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && !m_done && m_window && !m_window->isVisible()) {
            m_done = true;
            m_window->setMinimumSize(0, 0);
            m_window->resize(m_size);
        }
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
    EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 1);

    // The content fills the whole window.
    EXPECT_EQ(window->view().geometry(), window->rect());
}

TEST_F(HostWindowTest, PaintsTheBackgroundColourEverywhere)
{
    window = &host::startHost(PlatformRegistry::instance());
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    const QImage image = window->grab().toImage();
    const QColor expected = QColor::fromRgba(0xFF04080E);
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

    const QSet<ServiceKind> available{ServiceKind::FilePicker, ServiceKind::SecureStorage, ServiceKind::PackageInfo,
                                      ServiceKind::StandardDirectories, ServiceKind::UrlLauncher,
                                      ServiceKind::WindowManager};
    for (ServiceKind kind : expected)
        EXPECT_EQ(registry.get(kind)->isAvailable(), available.contains(kind)) << qPrintable(serviceKey(kind));
}

TEST_F(HostWindowTest, AnAlreadyVisibleWindowOnlyGetsItsMinimumSize)
{
    window = new host::MainHostWindow;
    host::registerPlatformServices(PlatformRegistry::instance(), *window);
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
        if (c.shown != c.keptBySystem) {
            const QPoint screenCentre = window->screen()->availableGeometry().center();
            EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 1);
        }
        delete window.data();
        PlatformRegistry::instance().clear();
    }
}

TEST_F(HostWindowTest, DestroyingTheWindowEndsTheApplicationWithCodeZero)
{
    window = &host::startHost(PlatformRegistry::instance());
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    QTimer::singleShot(0, [this] { windowManager().destroy(); });
    QTimer watchdog; // only guards against a hang if the exit never comes
    watchdog.setSingleShot(true);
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

    // The root view prevents the close and runs its quit sequence, which destroys the window.
    EXPECT_TRUE(wm.isPreventClose());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(test::waitUntil([&] { return window.isNull(); }));
    EXPECT_EQ(closeRequested.count(), 1);
}

TEST_F(HostWindowTest, WithoutPreventCloseTheWindowClosesUnannounced)
{
    window = &host::startHost(PlatformRegistry::instance());
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    auto &wm = windowManager();
    QSignalSpy closeRequested(&wm, &platform::WindowManager::closeRequested);

    wm.setPreventClose(false);
    EXPECT_TRUE(window->close());
    test::drainEvents();
    EXPECT_EQ(closeRequested.count(), 0);
    EXPECT_TRUE(window.isNull());
}
