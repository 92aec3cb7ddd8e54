/*
 * Checks that HotkeyManagerService turns stored bindings into global key grabs and a key press
 * into a role change. FakeHotkeyBackend takes the place of the system: it records calls and grabs
 * and can hold back its answers. The fixture builds the service from callbacks that write to its
 * own lists, so a test registers bindings, presses a key on the backend, answers the role request
 * and then reads the console, events and errors. Registering and releasing are asynchronous and
 * must reach the backend one at a time. The last test goes through AppServices and the platform
 * registry instead.
 */
#include "core/services/hotkey_manager_service.h"
#include "platform/platform_registry.h"
#include "root/app_services.h"

#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "temp_dir.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::platform;
using kestrevan::test::RecordingErrorSink;

namespace {

using Mods = QList<HotkeyModifier>;
constexpr auto Ctrl = HotkeyModifier::Control;
constexpr auto Shift = HotkeyModifier::Shift;
constexpr auto Alt = HotkeyModifier::Alt;

// Digits and letters as themselves, function keys as "F<n>", other keys by their code.
QString keyText(Qt::Key key)
{
    // Qt's function key codes are consecutive, so Key_F3 - Key_F1 + 1 gives 3 and the text "F3".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Qt codes printable keys by their character, so Key_1 becomes "1". Keys such as Home lie
    // above this range and are written in hexadecimal.
    if (key <= 0xFFFF)
        return QChar(key);
    return QString::number(key, 16);
}

// A hotkey service that keeps what it grabbed. It answers at once unless `hold` is set; then each
// call waits until the test releases it, and a call that starts while another waits is a fault.
class FakeHotkeyBackend final : public GlobalHotkeyBackend {
public:
    struct Grab {
        GlobalHotkey hotkey;
        Pressed pressed;
    };

    void registerHotkey(const GlobalHotkey &hotkey, Pressed pressed, Done done) override
    {
        calls << QStringLiteral("register ") + keyText(hotkey.key);
        // Decided when the call starts, so changing failKeys while the answer is held back has no
        // effect on it.
        const QString error = failKeys.contains(hotkey.key) ? QStringLiteral("taken by another program") : QString();
        answer([this, hotkey, pressed, done, error] {
            // The grab is stored before `done` runs, so a caller that looks at the grabs in its
            // callback already finds it. A refused key leaves no grab.
            if (error.isEmpty())
                grabs.append({hotkey, pressed});
            done(error);
        });
    }
    void unregisterAll(Done done) override
    {
        calls << QStringLiteral("unregister");
        // The grabs go even when a failure is reported, and failUnregister is read when the answer
        // is given, not when the call is made.
        answer([this, done] {
            grabs.clear();
            done(failUnregister ? QStringLiteral("the display went away") : QString());
        });
    }

    // Answers the call that waits; false when none does.
    bool release()
    {
        if (!waiting)
            return false;
        // Taken out and emptied before it runs, because the answer may make the service start its
        // next call, which stores a new reply in `waiting`. Clearing it afterwards would lose that
        // reply, and not clearing it would look like an overlap.
        auto next = std::move(waiting);
        waiting = {};
        next();
        return true;
    }
    // Answers every call until none waits.
    void releaseAll()
    {
        // Each answer may start another call, so this goes on until the service has nothing more
        // to ask.
        while (release()) {
        }
    }
    // Presses the combination grabbed with `key`.
    bool press(Qt::Key key)
    {
        // Matches by key alone and ignores the modifiers, which is enough while a test binds each
        // key once.
        for (const Grab &grab : grabs)
            if (grab.hotkey.key == key) {
                grab.pressed();
                return true;
            }
        return false;
    }

    QList<Qt::Key> failKeys;
    bool failUnregister = false;
    bool hold = false;
    bool overlapped = false;
    QStringList calls;
    QList<Grab> grabs;

private:
    void answer(std::function<void()> reply)
    {
        if (!hold)
            return reply();
        // Must be read before `waiting` is overwritten. Once true it stays true, so one overlap
        // anywhere in a test is still visible at its end.
        overlapped = overlapped || bool(waiting);
        waiting = std::move(reply);
    }

    std::function<void()> waiting;
};

// A role request that has not been answered. The test calls `done` itself, which lets it look at
// the time before the coach replies.
struct RoleCall {
    QString role;
    HotkeyManagerService::BoolDone done;
};

class HotkeyManagerServiceTest : public ::testing::Test {
protected:
    // Returned by value so a test can swap single callbacks and build a second service that still
    // writes to this fixture's lists.
    HotkeyManagerService::Dependencies dependencies()
    {
        HotkeyManagerService::Dependencies d;
        d.backend = [this] { return &backend; };
        d.roleOverride = [this](const QString &role, HotkeyManagerService::BoolDone done) {
            roleCalls.append({role, done});
        };
        d.logEvent = [this](const QString &event, const QVariantMap &parameters) { events.append({event, parameters}); };
        d.errors = &errors;
        d.print = [this](const QString &line) { console.append(line); };
        return d;
    }

    int registerAll(const HotkeyBindingModel &bindings)
    {
        std::optional<int> count;
        // The callback writes to a local variable, so it must run before this returns. That holds
        // while the backend answers at once, so tests that set `hold` call the service directly.
        service.registerAll(bindings, [&](int n) { count = n; });
        EXPECT_TRUE(count) << "registerAll did not finish";
        return count.value_or(-1);
    }

    FakeHotkeyBackend backend;
    RecordingErrorSink errors;
    QStringList console;
    QList<RoleCall> roleCalls;
    QList<std::pair<QString, QVariantMap>> events;
    // Declared after the backend and the lists its callbacks write to, so it is built once they
    // exist and destroyed before they are.
    HotkeyManagerService service{dependencies()};
};

SingleHotkey hotkey(QStringList modifiers, QString key)
{
    return SingleHotkey(std::move(modifiers), std::move(key));
}

} // namespace

TEST(HotkeyConversionTest, ModifierAndKeyNamesConvertAfterLowerCasing)
{
    // Names outside the table convert to nothing, even ones that read like a modifier, such as
    // "control" or "super".
    const std::pair<const char *, std::optional<HotkeyModifier>> modifiers[] = {
        {"ctrl", Ctrl}, {"CTRL", Ctrl}, {"shift", Shift}, {"Shift", Shift}, {"alt", Alt}, {"ALT", Alt},
        // Command is Control on this platform, under both of its names.
        {"cmd", Ctrl}, {"meta", Ctrl}, {"Meta", Ctrl},
        {"super", std::nullopt}, {"option", std::nullopt}, {"control", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &[name, expected] : modifiers)
        EXPECT_EQ(HotkeyManagerService::modifierFor(QString::fromUtf8(name)), expected) << name;

    // Function keys run from f1 to f24 without leading zeros. "10" is not a key and "return" is
    // not a name, although "enter" gives Key_Return.
    const std::pair<const char *, std::optional<Qt::Key>> keys[] = {
        {"0", Qt::Key_0},        {"9", Qt::Key_9},         {"a", Qt::Key_A},          {"Z", Qt::Key_Z},
        {"f1", Qt::Key_F1},      {"F5", Qt::Key_F5},       {"f24", Qt::Key_F24},      {"space", Qt::Key_Space},
        {"enter", Qt::Key_Return}, {"escape", Qt::Key_Escape}, {"esc", Qt::Key_Escape}, {"tab", Qt::Key_Tab},
        {"backspace", Qt::Key_Backspace}, {"delete", Qt::Key_Delete}, {"insert", Qt::Key_Insert},
        {"home", Qt::Key_Home},  {"end", Qt::Key_End},     {"pageup", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown},
        {"arrowup", Qt::Key_Up}, {"up", Qt::Key_Up},       {"arrowdown", Qt::Key_Down}, {"down", Qt::Key_Down},
        {"arrowleft", Qt::Key_Left}, {"left", Qt::Key_Left}, {"arrowright", Qt::Key_Right}, {"right", Qt::Key_Right},
        {"f0", std::nullopt},    {"f25", std::nullopt},    {"f01", std::nullopt},     {"numpad1", std::nullopt},
        {"return", std::nullopt}, {"10", std::nullopt},    {"", std::nullopt},        {"ctrl", std::nullopt},
    };
    for (const auto &[name, expected] : keys)
        EXPECT_EQ(HotkeyManagerService::keyFor(QString::fromUtf8(name)), expected) << name;
    // 10 digits, 26 letters, 24 function keys and 20 names for other keys, counting aliases such
    // as "esc" and "escape" separately.
    EXPECT_EQ(HotkeyManagerService::keyNames().size(), 80);

    // Every key the table holds has one stored name, which reads back as that key.
    for (const QString &name : HotkeyManagerService::keyNames()) {
        const Qt::Key key = *HotkeyManagerService::keyFor(name);
        const std::optional<QString> stored = HotkeyManagerService::keyNameFor(key);
        ASSERT_TRUE(stored) << name.toStdString();
        // Compares keys rather than names, because an alias need not come back as itself:
        // "arrowup" gives Key_Up, whose stored name is "up".
        EXPECT_EQ(HotkeyManagerService::keyFor(*stored), key) << name.toStdString();
    }
    // Key_Enter is the keypad key in Qt. It shares the name "enter", which reads back as
    // Key_Return, so the two keys are one in a stored binding.
    EXPECT_EQ(HotkeyManagerService::keyNameFor(Qt::Key_Enter), "enter");
    EXPECT_EQ(HotkeyManagerService::keyNameFor(Qt::Key_Up), "up");
    EXPECT_EQ(HotkeyManagerService::keyNameFor(Qt::Key_Exclam), std::nullopt);
    EXPECT_EQ(HotkeyManagerService::keyNameFor(Qt::Key_Super_L), std::nullopt);

    const QStringList roles{"Carry", "Mid", "Offlane", "Soft Support", "Hard Support"};
    // Positions count from 1 and the list from 0, so position 3 is roles[2], "Offlane". 0 and 6
    // lie just outside the range.
    for (int position = 1; position <= 5; ++position)
        EXPECT_EQ(HotkeyManagerService::roleFor(position), roles[position - 1]);
    EXPECT_EQ(HotkeyManagerService::roleFor(0), std::nullopt);
    EXPECT_EQ(HotkeyManagerService::roleFor(6), std::nullopt);
}

TEST_F(HotkeyManagerServiceTest, RegisterAllCountsWhatTheBackendGrabbed)
{
    const HotkeyBindingModel defaults = HotkeyBindingModel::defaultBindings();
    // One set of bindings and what must come of it. `grabbed` is compared in order, so it also
    // checks that positions are registered from 1 to 5.
    struct Row {
        const char *name;
        HotkeyBindingModel bindings;
        QList<Qt::Key> failKeys;
        int count;
        QList<std::pair<Qt::Key, Mods>> grabbed;
        QStringList lines; // each must have been printed, in this order
        int reported = 0;  // errors sent to the error reports
    };
    // An unknown key drops the whole binding, while an unknown modifier drops only itself:
    // "hyper+shift+3" is grabbed as Shift+3, and "hyper+q" as a bare Q. The console keeps the
    // names as they were stored. Only a refusal by the backend goes to the error reports; a name
    // that can't be converted is just printed.
    const Row rows[] = {
        {"defaults", defaults, {}, 5,
         {{Qt::Key_1, {Ctrl, Shift}}, {Qt::Key_2, {Ctrl, Shift}}, {Qt::Key_3, {Ctrl, Shift}},
          {Qt::Key_4, {Ctrl, Shift}}, {Qt::Key_5, {Ctrl, Shift}}},
         {"[HotkeyManager] Registered position 1 (ctrl+shift+1)", "[HotkeyManager] Registered position 5 (ctrl+shift+5)",
          "[HotkeyManager] Registration complete: 5/5 active=true"}},
        {"empty set", HotkeyBindingModel(), {}, 0, {},
         {"[HotkeyManager] No binding for position 1, skipping", "[HotkeyManager] No binding for position 2, skipping",
          "[HotkeyManager] No binding for position 3, skipping", "[HotkeyManager] No binding for position 4, skipping",
          "[HotkeyManager] No binding for position 5, skipping",
          "[HotkeyManager] Registration complete: 0/5 active=false"}},
        {"mixed-case names", HotkeyBindingModel({{"1", hotkey({"Ctrl", "SHIFT"}, "F5")}}), {}, 1,
         {{Qt::Key_F5, {Ctrl, Shift}}},
         {"[HotkeyManager] Registered position 1 (Ctrl+SHIFT+F5)"}},
        {"unknown key", defaults.copyWithBinding("2", hotkey({"ctrl"}, "numpad1")), {}, 4,
         {{Qt::Key_1, {Ctrl, Shift}}, {Qt::Key_3, {Ctrl, Shift}}, {Qt::Key_4, {Ctrl, Shift}},
          {Qt::Key_5, {Ctrl, Shift}}},
         {"[HotkeyManager] Unknown key \"numpad1\" — cannot convert",
          "[HotkeyManager] Unknown key \"numpad1\" for position 2 — skipping",
          "[HotkeyManager] Registration complete: 4/5 active=true"}},
        {"unknown modifier", HotkeyBindingModel({{"3", hotkey({"hyper", "shift"}, "3")}}), {}, 1,
         {{Qt::Key_3, {Shift}}},
         {"[HotkeyManager] Unknown modifier \"hyper\" — skipping", "[HotkeyManager] Registered position 3 (hyper+shift+3)"}},
        {"only unknown modifiers", HotkeyBindingModel({{"4", hotkey({"hyper"}, "q")}}), {}, 1, {{Qt::Key_Q, {}}}, {}},
        {"command and alt", HotkeyBindingModel({{"5", hotkey({"cmd", "alt"}, "home")}}), {}, 1,
         {{Qt::Key_Home, {Ctrl, Alt}}}, {}},
        {"a combination another program holds", defaults, {Qt::Key_2}, 4,
         {{Qt::Key_1, {Ctrl, Shift}}, {Qt::Key_3, {Ctrl, Shift}}, {Qt::Key_4, {Ctrl, Shift}},
          {Qt::Key_5, {Ctrl, Shift}}},
         {"[HotkeyManager] Failed to register position 2: taken by another program",
          "[HotkeyManager] Registration complete: 4/5 active=true"},
         1},
        {"every combination held", HotkeyBindingModel({{"1", hotkey({"ctrl"}, "1")}}), {Qt::Key_1}, 0, {},
         {"[HotkeyManager] Registration complete: 0/5 active=false"}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        console.clear();
        errors.errors.clear();
        backend.failKeys = row.failKeys;

        // The same service runs every row, so this also depends on each registration dropping the
        // grabs of the row before it.
        EXPECT_EQ(registerAll(row.bindings), row.count);
        // One grabbed key is enough to be active; 4 of 5 still counts.
        EXPECT_EQ(service.active(), row.count > 0);
        QList<std::pair<Qt::Key, Mods>> grabbed;
        for (const auto &grab : backend.grabs)
            grabbed.append({grab.hotkey.key, grab.hotkey.modifiers});
        EXPECT_EQ(grabbed, row.grabbed);
        qsizetype from = 0;
        for (const QString &line : row.lines) {
            // Searching starts after the previous match, which enforces the order while allowing
            // other lines in between.
            const qsizetype at = console.indexOf(line, from);
            EXPECT_GE(at, 0) << qPrintable(line) << "\nin:\n" << qPrintable(console.join('\n'));
            // A missing line leaves the start where it was, so the lines after it are still
            // checked and reported on their own.
            from = at < 0 ? from : at + 1;
        }
        ASSERT_EQ(errors.errors.size(), row.reported);
        for (const auto &error : errors.errors)
            EXPECT_EQ(error.reason, "hotkey_register_failed");
    }
    // Every grab has an identifier of its own.
    backend.failKeys.clear();
    registerAll(defaults);
    QSet<QUuid> identifiers;
    for (const auto &grab : backend.grabs)
        identifiers.insert(grab.hotkey.identifier);
    // The set drops duplicates, so five entries for five grabs means that no two share an
    // identifier.
    EXPECT_EQ(identifiers.size(), 5);
    EXPECT_FALSE(identifiers.contains(QUuid()));
}

TEST_F(HotkeyManagerServiceTest, EachRegisterAllStartsByReleasingEverything)
{
    registerAll(HotkeyBindingModel::defaultBindings());
    backend.calls.clear();
    registerAll(HotkeyBindingModel({{"1", hotkey({"ctrl"}, "f1")}}));
    // The four positions without a binding cause no backend call, so the release and one
    // registration are the whole list.
    EXPECT_EQ(backend.calls, (QStringList{"unregister", "register F1"}));
    ASSERT_EQ(backend.grabs.size(), 1);
    EXPECT_FALSE(backend.press(Qt::Key_1)); // the old set is gone
}

TEST_F(HotkeyManagerServiceTest, APressSendsItsRoleAndTheEventWhateverTheCoachSays)
{
    registerAll(HotkeyBindingModel::defaultBindings());
    // Key_4 appears both accepted and refused, so the two outcomes can be compared for the same
    // role.
    struct Row {
        Qt::Key key;
        bool accepted;
        QString role;
        int position;
    };
    const Row rows[] = {
        {Qt::Key_4, true, "Soft Support", 4},
        {Qt::Key_4, false, "Soft Support", 4},
        {Qt::Key_1, true, "Carry", 1},
        {Qt::Key_5, false, "Hard Support", 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.role.toStdString() + (row.accepted ? " accepted" : " refused"));
        // All three records are emptied per row, which is what makes the counts of exactly one
        // below meaningful.
        console.clear();
        events.clear();
        roleCalls.clear();
        ASSERT_TRUE(backend.press(row.key));
        ASSERT_EQ(roleCalls.size(), 1);
        EXPECT_EQ(roleCalls[0].role, row.role);
        EXPECT_TRUE(console.contains(
            QStringLiteral("[HotkeyManager] Hotkey fired: position=%1 role=%2").arg(row.position).arg(row.role)));
        EXPECT_TRUE(events.isEmpty()) << "the event waits for the coach's answer";

        // Gives the coach's answer. Until here the press has sent the role but logged no event.
        roleCalls[0].done(row.accepted);
        const QString refused = QStringLiteral("[HotkeyManager] /role_override returned non-success for role=%1 "
                                               "(Coach offline or pipeline not running — no action taken)")
                                    .arg(row.role);
        // Must be printed for a refusal and must be absent otherwise; the comparison covers both
        // directions.
        EXPECT_EQ(console.contains(refused), !row.accepted);
        // The event is logged for a refusal too: it records that the key was pressed, not that the
        // role changed.
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].first, "b_role_override_hotkey_fired");
        EXPECT_EQ(events[0].second, (QVariantMap{{"position", row.position}, {"role", row.role}}));
    }
    // A refused role is an expected outcome, so it is printed but not sent to the error reports.
    EXPECT_TRUE(errors.errors.isEmpty());
}

TEST_F(HotkeyManagerServiceTest, AThrowingRoleOverrideOrEventIsPrintedAndReported)
{
    struct Row {
        const char *name;
        bool throwOnSend;
    };
    for (const Row row : {Row{"the send", true}, Row{"the event", false}}) {
        SCOPED_TRACE(row.name);
        auto d = dependencies();
        if (row.throwOnSend)
            d.roleOverride = [](const QString &, HotkeyManagerService::BoolDone) { throw std::runtime_error("boom"); };
        else
            d.roleOverride = [](const QString &, HotkeyManagerService::BoolDone done) { done(true); };
        // Throws in both rows. In the first row the send has already failed, so the single error
        // expected below also shows that the two failures aren't reported separately.
        d.logEvent = [](const QString &, const QVariantMap &) { throw std::runtime_error("boom"); };
        console.clear();
        errors.errors.clear();
        // Shares the fixture's backend. Its registerAll() starts with a release, so the press
        // below reaches this service and not the one from the previous row.
        HotkeyManagerService throwing(d);
        throwing.registerAll(HotkeyBindingModel::defaultBindings());
        ASSERT_TRUE(backend.press(Qt::Key_2));
        EXPECT_TRUE(console.contains("[HotkeyManager] callRoleOverride error: boom"));
        ASSERT_EQ(errors.errors.size(), 1);
        EXPECT_EQ(errors.errors[0].reason, "role_override_hotkey_failed");
    }
}

TEST_F(HotkeyManagerServiceTest, UnregisterAllNeverFailsAndLeavesItInactive)
{
    registerAll(HotkeyBindingModel::defaultBindings());
    ASSERT_TRUE(service.active());
    backend.failUnregister = true;
    bool done = false;
    service.unregisterAll([&](const std::exception_ptr &error) {
        // The backend did report a failure, but the callback must get no error: a release is best
        // effort and its caller has nothing to handle.
        EXPECT_FALSE(error);
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_FALSE(service.active());
    // The reason is printed for diagnosis and, as the next check shows, kept out of the error
    // reports.
    EXPECT_TRUE(console.contains("[HotkeyManager] unregisterAll error (non-fatal): the display went away"));
    EXPECT_TRUE(errors.errors.isEmpty());

    // dispose is the same release.
    backend.failUnregister = false;
    registerAll(HotkeyBindingModel::defaultBindings());
    service.dispose();
    EXPECT_FALSE(service.active());
    EXPECT_TRUE(backend.grabs.isEmpty());
}

TEST_F(HotkeyManagerServiceTest, OverlappingCallsRunOneAfterAnotherAndTheLastWins)
{
    // Answers now wait for releaseAll(), so the three requests below are made while the first one
    // is still on its opening release.
    backend.hold = true;
    std::optional<int> first, last;
    bool released = false;
    service.registerAll(HotkeyBindingModel::defaultBindings(), [&](int n) { first = n; });
    service.unregisterAll([&](const std::exception_ptr &) { released = true; });
    service.registerAll(HotkeyBindingModel({{"3", hotkey({"alt"}, "f3")}}), [&](int n) { last = n; });
    backend.releaseAll();

    // A second backend call before the first was answered would have set this flag, whatever the
    // final grabs look like.
    EXPECT_FALSE(backend.overlapped) << qPrintable(backend.calls.join(", "));
    EXPECT_EQ(first, 5);
    EXPECT_TRUE(released);
    EXPECT_EQ(last, 1);
    // The two releases in a row belong to different requests: one is unregisterAll() itself, the
    // other the opening step of the last registerAll().
    EXPECT_EQ(backend.calls,
              (QStringList{"unregister", "register 1", "register 2", "register 3", "register 4", "register 5",
                           "unregister", "unregister", "register F3"}));
    ASSERT_EQ(backend.grabs.size(), 1);
    EXPECT_EQ(backend.grabs[0].hotkey.key, Qt::Key_F3);
    EXPECT_TRUE(service.active());

    // A release asked for while a registration waits on the system still comes last.
    service.registerAll(HotkeyBindingModel::defaultBindings());
    service.unregisterAll();
    backend.releaseAll();
    EXPECT_FALSE(backend.overlapped);
    EXPECT_TRUE(backend.grabs.isEmpty());
    EXPECT_FALSE(service.active());
}

TEST_F(HotkeyManagerServiceTest, WithoutAHotkeyServiceNothingIsRegisteredOrReported)
{
    NullGlobalHotkeyBackend none(QStringLiteral("a Wayland session offers no global key grabs"));
    // Both ways of having no hotkey service: a backend object that offers none, and no object at
    // all. The casts give the list a single element type.
    for (GlobalHotkeyBackend *missing : {static_cast<GlobalHotkeyBackend *>(&none), static_cast<GlobalHotkeyBackend *>(nullptr)}) {
        console.clear();
        auto d = dependencies();
        d.backend = [missing] { return missing; };
        HotkeyManagerService unavailable(d);
        std::optional<int> count;
        unavailable.registerAll(HotkeyBindingModel::defaultBindings(), [&](int n) { count = n; });
        // The callback still comes, with a count of 0, so a caller waiting for the result isn't
        // left hanging.
        EXPECT_EQ(count, 0);
        EXPECT_FALSE(unavailable.active());
        EXPECT_TRUE(errors.errors.isEmpty());
        EXPECT_TRUE(console.join('\n').contains("[HotkeyManager] Global hotkeys are unavailable ("))
            << qPrintable(console.join('\n'));
        bool released = false;
        // Releasing must also complete without an error when there was nothing to grab with.
        unavailable.unregisterAll([&](const std::exception_ptr &error) { released = !error; });
        EXPECT_TRUE(released);
    }
    // The console is cleared at the start of each round, so this reads the output for the null
    // pointer, which has a reason text of its own.
    EXPECT_TRUE(console.join('\n').contains("no global hotkey service"));
}

TEST(HotkeyManagerServiceRootTest, TheCompositionRootHandsItTheHostsHotkeyServiceAndErrorReports)
{
    test::ManualClock clock;
    // Comes before AppServices, so the services are built and destroyed while the manual clock is
    // in force.
    test::ScopedClockOverride useClock(clock);
    test::TempDir dir;
    AppServices::Options options;
    options.storage.directory = dir.path();
    // Keeps the key-value boxes in memory, so the test doesn't depend on stored settings.
    options.storage.openBox = [](const QString &, const QString &name) {
        return std::make_unique<test::InMemoryKeyValueBox>(name);
    };
    options.perf.clock = &clock;
    // Fixed answers for memory, process table, support directory and cores keep the performance
    // side from depending on the machine that runs the test.
    options.perf.residentMemoryMb = [] { return 100.0; };
    options.perf.processTable = [](bool) { return std::optional<QList<ProcessInfoSample>>(); };
    options.perf.supportDirectory = [] { return QString(); };
    options.perf.cores = 2;
    AppServices services(options);

    auto backend = std::make_shared<FakeHotkeyBackend>();
    PlatformRegistry::instance().registerService(backend);
    // The registry is shared by the whole process, so it is cleared on every way out of this test.
    // Otherwise this backend would stay registered for later tests.
    auto unregister = qScopeGuard([] { PlatformRegistry::instance().clear(); });
    // Compares addresses: the global accessor must give the very object that AppServices owns, not
    // a second service.
    EXPECT_EQ(&HotkeyManagerService::instance(), &services.hotkeys());
    std::optional<int> count;
    HotkeyManagerService::instance().registerAll(HotkeyBindingModel::defaultBindings(), [&](int n) { count = n; });
    EXPECT_EQ(count, 5);
    EXPECT_EQ(backend->grabs.size(), 5);
    PlatformRegistry::instance().clear();

    // Without a registered service the hotkeys are simply unavailable.
    count.reset();
    // The same service now finds no backend, which shows that it looks one up for each
    // registration instead of keeping the first. The count was reset so that an old 5 can't pass
    // for an answer.
    HotkeyManagerService::instance().registerAll(HotkeyBindingModel::defaultBindings(), [&](int n) { count = n; });
    EXPECT_EQ(count, 0);
}
