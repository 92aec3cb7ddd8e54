// The title bar of the real host program on an X server with a window manager: its buttons
// minimise the window (which the window manager then restores) and its close button runs the
// quit sequence.
#include "core/services/file_key_value_box.h"
#include "core/services/storage_service.h"
#include "own_x_server.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// The screen is wider than the window, so that a maximised window differs in size, and no
// taller, so that the UI zoom stays at 1 in both.
const QString kScreen = QStringLiteral("1600x900x24");
const QSize kWindowSize(1440, 900);

// Title-bar spots in window coordinates at zoom 1.
const QPoint kClose(16, 16);
const QPoint kMinimize(40, 16);

constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;

QString titleBarHostExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../Kestrevan"));
}

// Another client of the test's X server: it reads the window's state the way the window manager
// publishes it and drives the pointer through XTest.
class XView {
public:
    explicit XView(const QByteArray &display) : m_c(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_ok = true;
    }
    ~XView() { xcb_disconnect(m_c); }

    bool ok() const { return m_ok; }

    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    QList<uint32_t> property(xcb_window_t w, const char *name)
    {
        QList<uint32_t> values;
        auto *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        if (reply && reply->format == 32) {
            const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                values << data[i];
        }
        std::free(reply);
        return values;
    }

    QByteArray text(xcb_window_t w, const char *name)
    {
        auto *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        QByteArray value;
        if (reply && reply->format == 8)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    bool windowManagerRuns() { return !property(m_root, "_NET_SUPPORTING_WM_CHECK").isEmpty(); }

    // The managed window titled `title`.
    std::optional<xcb_window_t> findWindow(const QByteArray &title)
    {
        for (uint32_t w : property(m_root, "_NET_CLIENT_LIST"))
            if (text(w, "WM_NAME") == title || text(w, "_NET_WM_NAME") == title)
                return w;
        return std::nullopt;
    }

    uint32_t wmState(xcb_window_t w)
    {
        const QList<uint32_t> state = property(w, "WM_STATE");
        return state.isEmpty() ? 0 : state.first();
    }

    bool isMaximized(xcb_window_t w)
    {
        const QList<uint32_t> states = property(w, "_NET_WM_STATE");
        return states.contains(atom("_NET_WM_STATE_MAXIMIZED_VERT"))
               && states.contains(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }

    // Position on the screen and size.
    QRect geometry(xcb_window_t w)
    {
        auto *g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        auto *t = xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
        QRect rect;
        if (g && t)
            rect = QRect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(g);
        std::free(t);
        return rect;
    }

    void moveTo(QPoint at)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.x()), int16_t(at.y()), 0);
        xcb_flush(m_c);
    }

    void click(QPoint at)
    {
        moveTo(at);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    void doubleClick(QPoint at)
    {
        click(at);
        click(at);
    }

    // Asks for the window as a taskbar would.
    void activate(xcb_window_t w)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // from a pager
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        sync();
    }

    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_NONE;
    bool m_ok = false;
};

// A process that is terminated when the test ends.
class OwnProcess {
public:
    ~OwnProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

// Openbox when it is installed, else the kit's small window manager.
QString windowManagerProgram()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    return openbox.isEmpty() ? QStringLiteral(KESTREVAN_TEST_WINDOW_MANAGER) : openbox;
}

} // namespace

TEST(TitleBarHost, MinimiseHandsTheWindowToTheWindowManagerAndCloseRunsTheQuitSequence)
{
    const QString program = titleBarHostExecutable();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the Kestrevan target first: " << qPrintable(program);
    test::OwnXServer server(kScreen);
    if (const QString missing = server.start(); !missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing);
    XView x(server.display());
    ASSERT_TRUE(x.ok());

    QProcessEnvironment display = QProcessEnvironment::systemEnvironment();
    display.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    OwnProcess wm;
    wm.process.setProcessEnvironment(display);
    const QString wmProgram = windowManagerProgram();
    wm.process.start(wmProgram, wmProgram.endsWith(QLatin1String("openbox"))
                                    ? QStringList{QStringLiteral("--sm-disable")}
                                    : QStringList{});
    ASSERT_TRUE(test::waitUntil([&] { return x.windowManagerRuns(); }, 20s))
        << qPrintable(wmProgram) << ": " << wm.process.readAllStandardError().constData();

    // A signed-out start in folders of its own, with one entry in the cache box that the quit
    // sequence's clean-up removes.
    test::TempDir home;
    test::TempDir runtime;
    const QString support = home.filePath(QStringLiteral("data/Kestrevan"));
    ASSERT_TRUE(QDir().mkpath(support));
    FileKeyValueBox::open(support, QString::fromLatin1(StorageService::kCacheBox))
        ->put(QStringLiteral("title_bar_probe"), QStringLiteral("left over"));
    QProcessEnvironment environment = display;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    OwnProcess host;
    host.process.setProcessEnvironment(environment);
    host.process.setProcessChannelMode(QProcess::MergedChannels);
    host.process.start(program, {});
    auto output = [&] { return host.process.readAll().toStdString(); };

    std::optional<xcb_window_t> found;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            found = x.findWindow("Kestrevan");
            return found && x.wmState(*found) == kNormalState && x.geometry(*found).size() == kWindowSize;
        },
        60s))
        << output();
    const xcb_window_t window = *found;
    auto at = [&](QPoint spot) { return x.geometry(window).topLeft() + spot; };

    // Minimise: the first click that lands once the title bar is up iconifies the window.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            if (x.wmState(window) != kIconicState)
                x.click(at(kMinimize));
            return test::waitUntil([&] { return x.wmState(window) == kIconicState; }, 500ms);
        },
        60s))
        << output();

    // The window manager restores it, as a taskbar asks.
    x.activate(window);
    ASSERT_TRUE(test::waitUntil([&] { return x.wmState(window) == kNormalState; }, 20s));
    const QRect normal = x.geometry(window);
    EXPECT_EQ(normal.size(), kWindowSize);

    // Close: the quit sequence cleans the cache box, destroys the window and exits with 0.
    x.click(at(kClose));
    ASSERT_TRUE(test::waitUntil([&] { return host.process.state() == QProcess::NotRunning; }, 60s)) << output();
    EXPECT_EQ(host.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.process.exitCode(), 0) << output();
    const auto cache = FileKeyValueBox::open(support, QString::fromLatin1(StorageService::kCacheBox));
    EXPECT_FALSE(cache->contains(QStringLiteral("title_bar_probe")));
}
