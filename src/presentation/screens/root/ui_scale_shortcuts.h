#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>

namespace kestrevan {

class UiScaleController;

// The zoom keys, acting while the keyboard focus is anywhere inside the child; held keys repeat.
//   Ctrl with =, Shift+=, +, Shift++ or keypad +   one step larger
//   Ctrl with - or keypad -                        one step smaller
//   Ctrl with 0 or keypad 0                        back to the default
class UiScaleShortcuts final : public QWidget {
    Q_OBJECT

public:
    UiScaleShortcuts(UiScaleController &controller, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

    static QList<QKeySequence> increaseKeys();
    static QList<QKeySequence> decreaseKeys();
    static QList<QKeySequence> resetKeys();

private:
    void bind(const QList<QKeySequence> &keys, void (UiScaleController::*action)());

    UiScaleController &m_controller;
    QWidget *m_child;
};

} // namespace kestrevan
