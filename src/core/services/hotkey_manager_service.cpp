/*
 * Turns a set of per-position key bindings into system-wide hotkeys and, on a press, sends the
 * matching role to the coach. Register and unregister requests become queued operations; each
 * first releases what the process holds, and a registration then walks the positions one by one,
 * each step started by the completion callback of the one before. The queue moves on only when an
 * operation calls its `finished` callback, so each path through an operation has to end there
 * while the service lives. Callbacks handed to the backend and the coach hold a QPointer, and do
 * nothing once the service is destroyed.
 */
#include "core/services/hotkey_manager_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/errors/stack_trace.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "data/models/coach_roles.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QUuid>

namespace kestrevan {

using platform::GlobalHotkey;
using platform::HotkeyModifier;

namespace {

// Built once, on first use. The names are stored in lower case, so a lookup has to lower-case its
// input first. Several names may lead to one key: "esc" and "escape" both give Key_Escape.
const QHash<QString, Qt::Key> &keyTable()
{
    static const QHash<QString, Qt::Key> table = [] {
        QHash<QString, Qt::Key> keys;
        for (int digit = 0; digit <= 9; ++digit)
            keys.insert(QString::number(digit), Qt::Key(Qt::Key_0 + digit));
        for (char letter = 'a'; letter <= 'z'; ++letter)
            keys.insert(QString(QLatin1Char(letter)), Qt::Key(Qt::Key_A + (letter - 'a')));
        // Relies on Qt numbering the function keys consecutively: n = 5 gives Key_F1 + 4, which is
        // Key_F5. The digits and letters above use the same arithmetic.
        for (int n = 1; n <= 24; ++n)
            keys.insert(QStringLiteral("f%1").arg(n), Qt::Key(Qt::Key_F1 + n - 1));
        const std::pair<const char *, Qt::Key> named[] = {
            {"space", Qt::Key_Space},         {"enter", Qt::Key_Return},      {"escape", Qt::Key_Escape},
            {"esc", Qt::Key_Escape},          {"tab", Qt::Key_Tab},           {"backspace", Qt::Key_Backspace},
            {"delete", Qt::Key_Delete},       {"insert", Qt::Key_Insert},     {"home", Qt::Key_Home},
            {"end", Qt::Key_End},             {"pageup", Qt::Key_PageUp},     {"pagedown", Qt::Key_PageDown},
            {"arrowup", Qt::Key_Up},          {"up", Qt::Key_Up},             {"arrowdown", Qt::Key_Down},
            {"down", Qt::Key_Down},           {"arrowleft", Qt::Key_Left},    {"left", Qt::Key_Left},
            {"arrowright", Qt::Key_Right},    {"right", Qt::Key_Right},
        };
        for (const auto &[name, key] : named)
            keys.insert(QString::fromLatin1(name), key);
        return keys;
    }();
    return table;
}

QString quotedName(const QString &name)
{
    return u'"' + name + u'"';
}

// Rethrows the stored exception to learn its type. `error` must not be null, since rethrowing a
// null exception_ptr is undefined; the callers pass std::current_exception() from inside a catch
// block.
QString describeFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// One registerAll run: its bindings, the position it is at and what it registered so far.
struct HotkeyManagerService::Registration {
    // Shared by the callbacks of the run, which keeps it alive while the backend answers later.
    // `position` is the next one to try, not the one in progress, and `finished` releases the
    // queue.
    HotkeyBindingModel bindings;
    Registered done;
    std::function<void()> finished;
    int position = 1;
    int count = 0;
};

HotkeyManagerService::HotkeyManagerService() : HotkeyManagerService(Dependencies{}) {}

HotkeyManagerService::HotkeyManagerService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_none(std::make_unique<platform::NullGlobalHotkeyBackend>(QStringLiteral("no global hotkey service")))
{
    // Filled in here so that onPressed can call it without testing for an empty function.
    if (!m_deps.roleOverride)
        m_deps.roleOverride = &KestrevanBackendService::callRoleOverrideStatic;
}

HotkeyManagerService::~HotkeyManagerService() = default;

HotkeyManagerService &HotkeyManagerService::instance()
{
    return ProcessInstance<HotkeyManagerService>::get();
}

std::optional<QString> HotkeyManagerService::roleFor(int position)
{
    if (const auto role = coach_roles::fromPosition(position))
        return coach_roles::label(*role);
    return std::nullopt;
}

// Ignores case. "ctrl", "cmd" and "meta" give the same modifier, so a binding that names two of
// them yields Control twice in the converted list.
std::optional<HotkeyModifier> HotkeyManagerService::modifierFor(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == u"ctrl")
        return HotkeyModifier::Control;
    if (lower == u"shift")
        return HotkeyModifier::Shift;
    // Command is Control on this platform.
    if (lower == u"cmd" || lower == u"meta")
        return HotkeyModifier::Control;
    if (lower == u"alt")
        return HotkeyModifier::Alt;
    return std::nullopt;
}

std::optional<Qt::Key> HotkeyManagerService::keyFor(const QString &name)
{
    const auto &table = keyTable();
    const auto found = table.constFind(name.toLower());
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

QStringList HotkeyManagerService::keyNames()
{
    return keyTable().keys();
}

// The reverse of keyFor, but not an exact one: the keypad's Key_Enter is named "enter", which
// keyFor turns into Key_Return. For a function key the offset is undone, so Key_F5 gives Key_F5 -
// Key_F1 + 1 = 5 and "f5".
std::optional<QString> HotkeyManagerService::keyNameFor(Qt::Key key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString::number(key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QLatin1Char(char('a' + (key - Qt::Key_A))));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return QStringLiteral("f%1").arg(key - Qt::Key_F1 + 1);
    // Of the names that share a key, the short one.
    static const std::pair<Qt::Key, const char *> named[] = {
        {Qt::Key_Space, "space"},   {Qt::Key_Return, "enter"},      {Qt::Key_Enter, "enter"},
        {Qt::Key_Escape, "escape"}, {Qt::Key_Tab, "tab"},           {Qt::Key_Backspace, "backspace"},
        {Qt::Key_Delete, "delete"}, {Qt::Key_Insert, "insert"},     {Qt::Key_Home, "home"},
        {Qt::Key_End, "end"},       {Qt::Key_PageUp, "pageup"},     {Qt::Key_PageDown, "pagedown"},
        {Qt::Key_Up, "up"},         {Qt::Key_Down, "down"},         {Qt::Key_Left, "left"},
        {Qt::Key_Right, "right"},
    };
    for (const auto &[namedKey, name] : named)
        if (namedKey == key)
            return QString::fromLatin1(name);
    return std::nullopt;
}

void HotkeyManagerService::registerAll(const HotkeyBindingModel &bindings, Registered done)
{
    // The operation may run long after this call returns, so it holds its own copies of the
    // bindings and of `done`.
    enqueue([this, bindings, done](std::function<void()> finished) {
        auto run = std::make_shared<Registration>();
        run->bindings = bindings;
        run->done = done;
        run->finished = std::move(finished);
        // Availability is tested only after the release. Without a usable backend the run still
        // finishes normally, with a count of 0, so `done` is called and the queue goes on.
        release([this, run] {
            if (!backend().isAvailable()) {
                // Nothing on this desktop can grab keys: not a failure of any position.
                print(QStringLiteral("[HotkeyManager] Global hotkeys are unavailable (%1); no position registered")
                          .arg(backend().unavailableReason()));
                finishRegistration(run);
                return;
            }
            registerPosition(run);
        });
    });
}

void HotkeyManagerService::unregisterAll(Done done)
{
    enqueue([this, done](std::function<void()> finished) {
        release([done, finished] {
            // Called before `finished`, while the queue still counts as running: a registerAll
            // made from inside `done` is queued behind the requests already waiting instead of
            // starting in the middle of this one.
            if (done)
                done(nullptr);
            finished();
        });
    });
}

void HotkeyManagerService::dispose(Done done)
{
    unregisterAll(std::move(done));
}

void HotkeyManagerService::enqueue(Operation operation)
{
    // With nothing running, the operation starts at once on the caller's stack, so `done` may be
    // called before registerAll or unregisterAll returns.
    m_queue.push_back(std::move(operation));
    if (!m_running)
        runNext();
}

void HotkeyManagerService::runNext()
{
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    // Set before the operation starts, and the operation is taken off the queue first, because it
    // may finish or enqueue another one before it returns.
    m_running = true;
    Operation operation = std::move(m_queue.front());
    m_queue.pop_front();
    QPointer<HotkeyManagerService> self(this);
    operation([self] {
        if (self)
            self->runNext();
    });
}

// Runs `then` whether or not the system released the hotkeys; a failure is only printed and
// `m_active` becomes false either way. An empty error text means success. `then` may use a plain
// `this`, because it is reached only after the QPointer check.
void HotkeyManagerService::release(std::function<void()> then)
{
    QPointer<HotkeyManagerService> self(this);
    auto released = [self, then](const QString &error) {
        if (!self)
            return;
        if (!error.isEmpty())
            self->print(QStringLiteral("[HotkeyManager] unregisterAll error (non-fatal): ") + error);
        self->m_active = false;
        then();
    };
    try {
        backend().unregisterAll(released);
    } catch (...) {
        // A throw takes the same path as a reported error, so the queue does not stall on it.
        released(describeFailure(std::current_exception()));
    }
}

void HotkeyManagerService::registerPosition(std::shared_ptr<Registration> run)
{
    if (run->position > kPositions) {
        finishRegistration(run);
        return;
    }
    // Advanced before the attempt, so `next` goes on to the following position whatever becomes of
    // this one. After position 5 the value is 6, above kPositions, and the run finishes.
    const int position = run->position++;
    const auto next = [this, run] { registerPosition(run); };

    const std::optional<SingleHotkey> binding = run->bindings.binding(QString::number(position));
    if (!binding) {
        print(QStringLiteral("[HotkeyManager] No binding for position %1, skipping").arg(position));
        return next();
    }
    // An unknown modifier is dropped and the others are kept, while an unknown key skips the whole
    // position.
    const QList<HotkeyModifier> modifiers = convertModifiers(binding->modifiers());
    const std::optional<Qt::Key> key = convertKey(binding->key());
    if (!key) {
        print(QStringLiteral("[HotkeyManager] Unknown key %1 for position %2 — skipping")
                  .arg(quotedName(binding->key()))
                  .arg(position));
        return next();
    }

    // Only for the log line: modifiers "ctrl" and "shift" with key "q" show as "ctrl+shift+q".
    const QString shown = binding->modifiers().join(u'+') + u'+' + binding->key();
    QPointer<HotkeyManagerService> self(this);
    // A position that fails, for instance because the system refuses the combination, is printed
    // and recorded but does not end the run; only successes add to `count`.
    auto registered = [self, run, position, shown, next](const QString &error) {
        if (!self)
            return;
        if (error.isEmpty()) {
            ++run->count;
            self->print(QStringLiteral("[HotkeyManager] Registered position %1 (%2)").arg(position).arg(shown));
        } else {
            self->print(QStringLiteral("[HotkeyManager] Failed to register position %1: %2").arg(position).arg(error));
            if (self->m_deps.errors)
                self->m_deps.errors->recordError(error, currentStackTrace(),
                                                 QString::fromLatin1(kRegisterFailedReason));
        }
        next();
    };
    const GlobalHotkey hotkey{QUuid::createUuid(), *key, modifiers};
    try {
        // The press callback carries just the position; the role is looked up at the moment of the
        // press.
        backend().registerHotkey(hotkey, [self, position] {
            if (self)
                self->onPressed(position);
        }, registered);
    } catch (...) {
        registered(describeFailure(std::current_exception()));
    }
}

void HotkeyManagerService::finishRegistration(const std::shared_ptr<Registration> &run)
{
    // One success is enough: 3 registered positions print "3/5 active=true", and 0 leave it false.
    m_active = run->count > 0;
    print(QStringLiteral("[HotkeyManager] Registration complete: %1/%2 active=%3")
              .arg(run->count)
              .arg(kPositions)
              .arg(m_active ? QStringLiteral("true") : QStringLiteral("false")));
    if (run->done)
        run->done(run->count);
    run->finished();
}

QList<HotkeyModifier> HotkeyManagerService::convertModifiers(const QStringList &names) const
{
    QList<HotkeyModifier> modifiers;
    for (const QString &name : names) {
        if (const auto modifier = modifierFor(name))
            modifiers.append(*modifier);
        else
            print(QStringLiteral("[HotkeyManager] Unknown modifier %1 — skipping").arg(quotedName(name)));
    }
    return modifiers;
}

std::optional<Qt::Key> HotkeyManagerService::convertKey(const QString &name) const
{
    const auto key = keyFor(name);
    if (!key)
        print(QStringLiteral("[HotkeyManager] Unknown key %1 — cannot convert").arg(quotedName(name)));
    return key;
}

void HotkeyManagerService::onPressed(int position)
{
    const std::optional<QString> role = roleFor(position);
    if (!role) {
        print(QStringLiteral("[HotkeyManager] No role for position %1").arg(position));
        return;
    }
    print(QStringLiteral("[HotkeyManager] Hotkey fired: position=%1 role=%2").arg(position).arg(*role));
    QPointer<HotkeyManagerService> self(this);
    // Two try blocks are needed: this one covers a throw from `roleOverride` itself, the inner one
    // a throw from `logEvent`, as the answer may arrive after onPressed has returned. The event is
    // logged whether or not the coach accepted the role.
    try {
        // The press does not wait for the coach.
        m_deps.roleOverride(*role, [self, position, role = *role](bool accepted) {
            if (!self)
                return;
            if (!accepted)
                self->print(QStringLiteral("[HotkeyManager] /role_override returned non-success for role=%1 "
                                           "(Coach offline or pipeline not running — no action taken)")
                                .arg(role));
            try {
                if (self->m_deps.logEvent)
                    self->m_deps.logEvent(QString::fromLatin1(kFiredEvent),
                                          {{QStringLiteral("position"), position}, {QStringLiteral("role"), role}});
            } catch (...) {
                self->reportOverrideError(describeFailure(std::current_exception()));
            }
        });
    } catch (...) {
        reportOverrideError(describeFailure(std::current_exception()));
    }
}

void HotkeyManagerService::reportOverrideError(const QString &error)
{
    print(QStringLiteral("[HotkeyManager] callRoleOverride error: ") + error);
    if (m_deps.errors)
        m_deps.errors->recordError(error, currentStackTrace(), QString::fromLatin1(kOverrideFailedReason));
}

// Asks the provider on each call, so a service that appears or goes away between two steps is
// noticed. Falls back to the null backend, so callers need no null check.
platform::GlobalHotkeyBackend &HotkeyManagerService::backend()
{
    platform::GlobalHotkeyBackend *service = m_deps.backend ? m_deps.backend() : nullptr;
    return service ? *service : *m_none;
}

void HotkeyManagerService::print(const QString &line) const
{
    if (m_deps.print)
        m_deps.print(line);
    else
        qInfo().noquote() << line;
}

} // namespace kestrevan
