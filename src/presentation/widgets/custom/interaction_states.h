#pragma once

#include "core/theme/widget_states.h"

#include <QObject>

namespace kestrevan {

// The interaction states of one control (hovered, focused, pressed, disabled), held where both
// the input handling that writes them and the feedback that reads them can reach. Listeners hear
// of every real change.
class InteractionStates final : public QObject {
    Q_OBJECT

public:
    explicit InteractionStates(QObject *parent = nullptr) : QObject(parent) {}

    WidgetStates value() const { return m_states; }
    bool has(WidgetState state) const { return m_states.testFlag(state); }

    // Sets or clears one state; notifies only when the set changes.
    void set(WidgetState state, bool on)
    {
        WidgetStates next = m_states;
        next.setFlag(state, on);
        setValue(next);
    }
    void setValue(WidgetStates states)
    {
        if (states == m_states)
            return;
        m_states = states;
        emit changed(m_states);
    }

signals:
    void changed(kestrevan::WidgetStates states);

private:
    WidgetStates m_states;
};

} // namespace kestrevan
