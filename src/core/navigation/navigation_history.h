#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

class AppRouter;

// Back and forward over the locations visited since the last sign-in or set-up step. The router
// replaces its location on every navigation, so it keeps no history of its own; this records
// each location change as a visit, except the ones its own back and forward moves cause. A visit
// to a sign-in or set-up location empties both stacks: the user can never step back into them.
class NavigationHistory final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxEntries = 50;

    explicit NavigationHistory(QObject *parent = nullptr);

    // The history the composition root installed, for code it cannot reach.
    static NavigationHistory &instance();
    // "/login", "/manual-auth", "/gsi-setup" and "/end-user-license-agreement".
    static bool isAuthLocation(const QString &location);

    // Follows `router` from now on and records its current location at once. A second call
    // follows the new router instead.
    void attach(AppRouter *router);

    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }
    // Older locations, the most recent last.
    QStringList backStack() const { return m_back; }
    // Locations left by going back, the next one last.
    QStringList forwardStack() const { return m_forward; }
    std::optional<QString> current() const { return m_current; }

    // Asks whether a back move may leave the shown page; it answers once, now or later.
    using BackGuard = std::function<void(std::function<void(bool leave)> answer)>;
    // From now on `goBack` asks `guard` first, until `owner` clears it or is destroyed.
    void setBackGuard(QObject *owner, BackGuard guard);
    void clearBackGuard(const QObject *owner);
    bool hasBackGuard() const { return m_guardOwner && m_backGuard; }

    // To the previous location; with none, to the profile tab (recorded as a normal visit). A
    // page's back guard is asked first; while it is asking, further back moves do nothing, and
    // its "leave" is dropped when the location changed meanwhile.
    void goBack();
    // To the location left by the last back move, if any.
    void goForward();
    // To the profile tab; the history changes only through the location change that follows.
    void goHome();

    // The three moves as plain callbacks, for buttons; they do nothing once the history is gone.
    std::function<void()> backAction();
    std::function<void()> forwardAction();
    std::function<void()> homeAction();

signals:
    // After every change of the stacks or of the current location.
    void changed();

private:
    void onLocationChanged();
    void moveTo(QStringList &from, QStringList &to);
    void moveBack();
    static void pushBounded(QStringList &stack, const QString &location);

    QPointer<AppRouter> m_router;
    QMetaObject::Connection m_connection;
    QStringList m_back;
    QStringList m_forward;
    std::optional<QString> m_current;
    bool m_navigating = false;
    QPointer<QObject> m_guardOwner;
    BackGuard m_backGuard;
    bool m_guardAsking = false;
};

} // namespace kestrevan
