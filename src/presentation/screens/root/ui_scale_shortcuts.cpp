/*
 * Wraps a child widget and turns zoom key presses inside it into calls on the zoom controller. The
 * constructor lays the child out edge to edge, then binds three key lists, each to one controller
 * method. Each key combination gets its own shortcut object, owned by this widget.
 */
#include "presentation/screens/root/ui_scale_shortcuts.h"

#include "presentation/providers/ui_scale_controller.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

QKeySequence ctrl(Qt::Key key, Qt::KeyboardModifiers more = {})
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, key));
}

} // namespace

UiScaleShortcuts::UiScaleShortcuts(UiScaleController &controller, QWidget *child, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    bind(increaseKeys(), &UiScaleController::increase);
    bind(decreaseKeys(), &UiScaleController::decrease);
    bind(resetKeys(), &UiScaleController::reset);
}

QList<QKeySequence> UiScaleShortcuts::increaseKeys()
{
    // Plus and equals share a key on many keyboards, so the list covers both symbols, with and
    // without Shift, and the keypad key.
    return {ctrl(Qt::Key_Equal), ctrl(Qt::Key_Equal, Qt::ShiftModifier), ctrl(Qt::Key_Plus),
            ctrl(Qt::Key_Plus, Qt::ShiftModifier), ctrl(Qt::Key_Plus, Qt::KeypadModifier)};
}

QList<QKeySequence> UiScaleShortcuts::decreaseKeys()
{
    return {ctrl(Qt::Key_Minus), ctrl(Qt::Key_Minus, Qt::KeypadModifier)};
}

QList<QKeySequence> UiScaleShortcuts::resetKeys()
{
    return {ctrl(Qt::Key_0), ctrl(Qt::Key_0, Qt::KeypadModifier)};
}

void UiScaleShortcuts::bind(const QList<QKeySequence> &keys, void (UiScaleController::*action)())
{
    for (const QKeySequence &key : keys) {
        auto *shortcut = new QShortcut(key, this);
        // The focus must be on this widget or a descendant, so the child has to be inside it for
        // the keys to act.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        // Qt emits one of the two signals for a press, not both, so connecting both still gives
        // one step.
        connect(shortcut, &QShortcut::activated, &m_controller, action);
        // One keyboard layout may report a press as two of these combinations (Shift+= as +);
        // either way the press means the same action.
        connect(shortcut, &QShortcut::activatedAmbiguously, &m_controller, action);
    }
}

} // namespace kestrevan
