#pragma once

#include "core/utils/app_lifecycle.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace kestrevan {

// Feeds `AppLifecycle` from the UI: Qt's application state (active, inactive, hidden,
// suspended) merged with the main window's own visibility and minimised state, so that
// "foreground" means the same everywhere. Qt's application state alone is not enough: a
// minimised window of an otherwise active session, or a window the system hid, still reads as
// active or inactive there.
class LifecycleHub final : public QObject {
    Q_OBJECT

public:
    // Feeds `lifecycle`, which must outlive the hub.
    explicit LifecycleHub(AppLifecycle &lifecycle, QObject *parent = nullptr);
    ~LifecycleHub() override;

    // Starts watching `window` (the main window) and the application state; calling again
    // moves to another window. Until the window is first shown the state stays unknown.
    void start(QWidget *window);
    void stop();
    bool isStarted() const { return !m_window.isNull(); }

    // The rule: a destroyed window is detached; a window never shown yet reports nothing; a
    // hidden or minimised one is hidden; else Qt's state decides (active → resumed, inactive →
    // inactive, hidden → hidden, suspended → paused).
    static std::optional<LifecycleState> merge(Qt::ApplicationState applicationState, bool everShown,
                                               bool visible, bool minimized);

    // Test hook: a fixed application state instead of Qt's (the offscreen platform has none).
    void overrideApplicationStateForTesting(std::optional<Qt::ApplicationState> state);

    // Re-reads everything and posts the merged state when it is known.
    void evaluate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppLifecycle &m_lifecycle;
    QPointer<QWidget> m_window;
    QMetaObject::Connection m_applicationState;
    QMetaObject::Connection m_destroyed;
    std::optional<Qt::ApplicationState> m_stateOverride;
    bool m_everShown = false;
};

} // namespace kestrevan
