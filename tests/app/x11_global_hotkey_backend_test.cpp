/*
 * Runs the X11 hotkey backend against its own X server, with a second client playing the user's
 * keyboard or a rival program. Fake key presses travel from that client through the server to the
 * backend's grabs, whose callbacks count presses or drive the hotkey service. One test goes
 * further, from the key press through the coach service to a fake coach process that records the
 * request. The fixture needs the server first, then the second client, then the backend, and skips
 * the test when the server cannot start.
 */
#include "app/x11_global_hotkey_backend.h"
#include "core/di/process_instance.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/hotkey_manager_service.h"
#include "core/utils/secret_redactor.h"

#include "fake_coach_bundle.h"
#include "manual_clock.h"
#include "own_x_server.h"
#include "wait.h"

#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kestrevan;
using namespace std::chrono_literals;
using host::X11GlobalHotkeyBackend;
using platform::GlobalHotkey;
using platform::HotkeyModifier;

namespace {

using test::OwnXServer;

// Another program on the same display: it presses keys through XTest and can grab keys itself.
class XClient {
public:
    explicit XClient(const QByteArray &display) : m_c(xcb_connect(display.constData(), nullptr))
    {
        // xcb_connect returns an object even on failure, so the error must be queried. Leaving
        // early keeps m_symbols null, which is what ok() reports.
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_c);
    }
    ~XClient()
    {
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        // A failed connection must be disconnected too. For a live one this also makes the server
        // drop any grab the client still holds.
        xcb_disconnect(m_c);
    }

    bool ok() const { return m_symbols != nullptr; }

    // Yields the first keycode that carries the keysym, or 0 when the keyboard map has none. The
    // list is allocated by the library and belongs to the caller, hence the free.
    xcb_keycode_t keycode(xcb_keysym_t keysym) const
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    void key(xcb_keysym_t keysym, bool press)
    {
        xcb_test_fake_input(m_c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        xcb_flush(m_c);
    }
    // Presses the keys in order and releases them in reverse.
    void chord(const QList<xcb_keysym_t> &keysyms)
    {
        for (xcb_keysym_t k : keysyms)
            key(k, true);
        for (auto k = keysyms.crbegin(); k != keysyms.crend(); ++k)
            key(*k, false);
        // Waits until the server has handled the whole chord, so a later request from another
        // connection sees no key still held.
        sync();
    }
    // Toggles a lock key.
    void toggle(xcb_keysym_t keysym) { chord({keysym}); }

    // True when the grab succeeded.
    bool grab(xcb_keysym_t keysym, uint16_t modifiers)
    {
        // The checked request waits for the server's verdict; a null error means the grab was
        // granted. It is undone at once, so this only probes whether the combination is free and
        // does not block the next probe.
        xcb_generic_error_t *error = xcb_request_check(
            m_c, xcb_grab_key_checked(m_c, 1, m_root, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC,
                                      XCB_GRAB_MODE_ASYNC));
        const bool granted = !error;
        std::free(error);
        if (granted)
            xcb_ungrab_key(m_c, keycode(keysym), m_root, modifiers);
        xcb_flush(m_c);
        return granted;
    }
    // Holds a grab until this client goes.
    void hold(xcb_keysym_t keysym, uint16_t modifiers)
    {
        std::free(xcb_request_check(m_c, xcb_grab_key_checked(m_c, 1, m_root, modifiers, keycode(keysym),
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    }

    // Any request with a reply would do: the server handles one client's requests in order, so the
    // reply proves the earlier ones are done.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
};

constexpr uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

class X11HotkeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString missing = server.start();
        if (!missing.isEmpty())
            GTEST_SKIP() << qPrintable(missing);
        other = std::make_unique<XClient>(server.display());
        ASSERT_TRUE(other->ok());
        backend = std::make_unique<X11GlobalHotkeyBackend>(server.display());
        ASSERT_TRUE(backend->isAvailable()) << qPrintable(backend->unavailableReason());
    }

    // Grabs one combination and counts its presses.
    QString grab(Qt::Key key, QList<HotkeyModifier> modifiers, int *presses)
    {
        QString result = QStringLiteral("no answer");
        // The error callback writes to a local by reference, so the backend has to answer before
        // registerHotkey returns. An empty result means success, and "no answer" left in place
        // fails the comparison in the caller.
        backend->registerHotkey(GlobalHotkey{QUuid::createUuid(), key, modifiers}, [presses] { ++*presses; },
                                [&](const QString &error) { result = error; });
        return result;
    }

    // Members are destroyed in reverse order, so both clients disconnect before the server they
    // talk to stops.
    OwnXServer server;
    std::unique_ptr<XClient> other;
    std::unique_ptr<X11GlobalHotkeyBackend> backend;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST_F(X11HotkeyTest, APressFiresWhateverTheLockKeysAndReleasingEndsIt)
{
    int presses = 0;
    ASSERT_EQ(grab(Qt::Key_4, {HotkeyModifier::Control, HotkeyModifier::Shift}, &presses), QString());
    struct Row {
        const char *locks;
        QList<xcb_keysym_t> toggles;
    };
    const Row rows[] = {
        {"none", {}},
        {"Caps Lock", {XK_Caps_Lock}},
        {"Num Lock", {XK_Num_Lock}},
        {"Caps Lock and Num Lock", {XK_Caps_Lock, XK_Num_Lock}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.locks);
        // The locks go on before the chord and off after it, so each row starts from the same
        // state.
        for (xcb_keysym_t lock : row.toggles)
            other->toggle(lock);
        const int before = presses;
        other->chord({XK_Control_L, XK_Shift_L, XK_4});
        EXPECT_TRUE(test::waitUntil([&] { return presses == before + 1; }, 5s));
        for (xcb_keysym_t lock : row.toggles)
            other->toggle(lock);
    }
    // Other modifiers are another combination.
    const int before = presses;
    // The first chord lacks Shift and the second adds Alt, so neither equals Control+Shift+4.
    other->chord({XK_Control_L, XK_4});
    other->chord({XK_Control_L, XK_Shift_L, XK_Alt_L, XK_4});
    test::drainEvents();
    // Absence can only be shown by waiting: a wrong press gets 300 ms to arrive.
    EXPECT_FALSE(test::waitUntil([&] { return presses != before; }, 300ms));

    // While grabbed nobody else can take it; once released anybody can.
    EXPECT_FALSE(other->grab(XK_4, kCtrlShift));
    // X matches a grab's modifiers exactly, so the combination with Caps Lock on is a grab of its
    // own. The backend must hold that one as well for the lock rows above to fire, and must give
    // both back on release.
    EXPECT_FALSE(other->grab(XK_4, kCtrlShift | XCB_MOD_MASK_LOCK));
    QString released = QStringLiteral("no answer");
    backend->unregisterAll([&](const QString &error) { released = error; });
    EXPECT_EQ(released, QString());
    EXPECT_TRUE(other->grab(XK_4, kCtrlShift));
    EXPECT_TRUE(other->grab(XK_4, kCtrlShift | XCB_MOD_MASK_LOCK));
}

TEST_F(X11HotkeyTest, ACombinationAnotherProgramHoldsFailsForItsSlotOnly)
{
    other->hold(XK_2, kCtrlShift);
    QStringList console;
    HotkeyManagerService::Dependencies d;
    d.backend = [this] { return backend.get(); };
    d.roleOverride = [](const QString &, HotkeyManagerService::BoolDone done) { done(true); };
    d.print = [&](const QString &line) { console.append(line); };
    HotkeyManagerService service(d);
    std::optional<int> count;
    service.registerAll(HotkeyBindingModel::defaultBindings(), [&](int n) { count = n; });
    // Slot 2 is lost and the rest go on: five default bindings minus one refusal gives 4.
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(console.contains("[HotkeyManager] Failed to register position 2: Control+Shift+2 is already grabbed "
                                 "by another program (X11 access error)"))
        << qPrintable(console.join('\n'));
    EXPECT_TRUE(service.active());
    // The slot that failed left no partial grab behind.
    other.reset();
    // Dropping the other client disconnects it, which ends its grab on 2, so the third client can
    // take that combination. Slot 3 stays refused because the backend still holds it.
    XClient third(server.display());
    EXPECT_TRUE(third.grab(XK_2, kCtrlShift));
    EXPECT_FALSE(third.grab(XK_3, kCtrlShift));
}

TEST_F(X11HotkeyTest, CtrlShift4MakesTheCoachReceiveTheSoftSupportRole)
{
    test::ManualClock clock;
    test::ScopedClockOverride useClock(clock);
    test::FakeCoachBundle bundle;
    const quint16 port = freePort();
    const int previousPort = CoachPorts::coachHttp();
    CoachPorts::setCoachHttp(port);
    QStringList coachConsole;
    KestrevanBackendService::Dependencies coachDeps;
    coachDeps.clock = &clock;
    coachDeps.print = [&](const QString &line) { coachConsole.append(line); };
    KestrevanBackendService coach(coachDeps);
    ProcessInstance<KestrevanBackendService>::Scope coachInstalled(coach);
    const CoachLaunchAuth auth = CoachLaunchAuth::generate(std::nullopt);
    // Both ends share one token: the service is given it here and the fake coach gets it through
    // its environment.
    coach.localAuth().activate(auth, WebhookTokenPolicy::requiredFromStart);

    QProcess fake;
    fake.setProgram(bundle.executable());
    fake.setWorkingDirectory(bundle.workingDirectory());
    fake.setProcessEnvironment(bundle.environment(QString(), port, auth.controlToken().toUtf8()));
    fake.start();
    ASSERT_TRUE(fake.waitForStarted(5000));
    // Set up once the process runs, so a later failed ASSERT, which returns from the test, still
    // stops it and restores the shared port.
    auto cleanup = qScopeGuard([&] {
        fake.kill();
        fake.waitForFinished(5000);
        CoachPorts::setCoachHttp(previousPort);
        SecretRedactor::clearSecrets();
    });
    // The fake listens shortly after it starts.
    ASSERT_TRUE(test::waitUntil([&] {
        // A probe sent before the fake listens cannot succeed, so it is repeated: up to 2 s for
        // each answer, about 15 s overall. No answer counts as not ready.
        std::optional<bool> ready;
        coach.checkBackendReady([&](bool r) { ready = r; });
        test::waitUntil([&] { return ready.has_value(); }, 2s);
        return ready.value_or(false);
    }, 15s));

    QStringList console;
    QList<std::pair<QString, QVariantMap>> events;
    HotkeyManagerService::Dependencies d;
    d.backend = [this] { return backend.get(); };
    d.logEvent = [&](const QString &event, const QVariantMap &parameters) { events.append({event, parameters}); };
    d.print = [&](const QString &line) { console.append(line); };
    HotkeyManagerService service(d); // roles go to the coach service
    std::optional<int> count;
    service.registerAll(HotkeyBindingModel::defaultBindings(), [&](int n) { count = n; });
    ASSERT_EQ(count, 5) << qPrintable(console.join('\n'));

    other->chord({XK_Control_L, XK_Shift_L, XK_4});
    ASSERT_TRUE(test::waitUntil([&] { return !events.isEmpty(); }, 10s)) << qPrintable(console.join('\n'));
    EXPECT_EQ(events[0].first, "b_role_override_hotkey_fired");
    EXPECT_EQ(events[0].second, (QVariantMap{{"position", 4}, {"role", "Soft Support"}}));
    EXPECT_TRUE(console.contains("[HotkeyManager] Hotkey fired: position=4 role=Soft Support"));
    EXPECT_FALSE(console.join('\n').contains("non-success")) << qPrintable(console.join('\n'));

    QList<test::FakeCoachRequest> overrides;
    for (const auto &request : bundle.recordedRequests())
        if (request.path == "/role_override")
            overrides.append(request);
    // One press must send one request; a second would mean the chord fired twice.
    ASSERT_EQ(overrides.size(), 1);
    EXPECT_EQ(overrides[0].method, "POST");
    EXPECT_EQ(QJsonDocument::fromJson(overrides[0].body.toUtf8()).object(), (QJsonObject{{"role", "Soft Support"}}));
    EXPECT_EQ(coach.roleOverride(), "Soft Support");
}

TEST(HotkeyBackendChoiceTest, OnlyAnX11DisplayGetsKeyGrabs)
{
    struct Row {
        const char *platform;
        QByteArray display;
        const char *reason;
    };
    // The platform name decides before the display does: Wayland and offscreen are refused even
    // with :0 given. With xcb the display is really tried, and :65530 fails to connect.
    const Row rows[] = {
        {"wayland", ":0", "a Wayland session offers no global key grabs"},
        {"wayland-egl", "", "a Wayland session offers no global key grabs"},
        {"offscreen", ":0", "no X11 display (Qt platform \"offscreen\")"},
        {"xcb", ":65530", "cannot connect to the X11 display :65530"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.platform);
        const auto backend = host::createGlobalHotkeyBackend(QString::fromLatin1(row.platform), row.display);
        EXPECT_FALSE(backend->isAvailable());
        EXPECT_EQ(backend->unavailableReason(), row.reason);
        // Unavailable, and never a failure for the caller that releases.
        QString released = QStringLiteral("no answer");
        backend->unregisterAll([&](const QString &error) { released = error; });
        EXPECT_EQ(released, QString());
    }

    OwnXServer server;
    if (const QString missing = server.start(); !missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing);
    const auto x11 = host::createGlobalHotkeyBackend(QStringLiteral("xcb"), server.display());
    EXPECT_TRUE(x11->isAvailable());
    EXPECT_NE(dynamic_cast<X11GlobalHotkeyBackend *>(x11.get()), nullptr);
}

TEST_F(X11HotkeyTest, AKeycodeReadsAsItsUnshiftedKey)
{
    ASSERT_EQ(backend->keyReader(), backend.get());
    const struct {
        xcb_keysym_t keysym;
        Qt::Key key;
    } rows[] = {
        {XK_1, Qt::Key_1},          {XK_exclam, Qt::Key_1}, // Shift+1 is still the "1" key
        {XK_q, Qt::Key_Q},          {XK_F5, Qt::Key_F5},    {XK_Return, Qt::Key_Return},
        {XK_Tab, Qt::Key_Tab},      {XK_Up, Qt::Key_Up},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.keysym);
        // The client turns a keysym into a keycode and the backend turns it back, ignoring
        // modifiers. XK_exclam and XK_1 sit on the same key, so both come back as Key_1.
        const xcb_keycode_t code = other->keycode(row.keysym);
        ASSERT_NE(code, 0);
        EXPECT_EQ(backend->unshiftedKey(code), row.key);
    }
    EXPECT_EQ(backend->unshiftedKey(0), Qt::Key_unknown);
    // The static lookup ignores letter case, and gives Key_unknown for a modifier key such as
    // Super.
    EXPECT_EQ(X11GlobalHotkeyBackend::keyForKeysym(XK_Q), Qt::Key_Q);
    EXPECT_EQ(X11GlobalHotkeyBackend::keyForKeysym(XK_Super_L), Qt::Key_unknown);
}
