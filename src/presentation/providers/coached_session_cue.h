#pragma once

#include <QObject>

namespace kestrevan {

// The process-wide request to start a coached session, a counter from 0. The goal-setting screen
// takes each new value once and emphasises its launch control.
class CoachedSessionCue final : public QObject {
    Q_OBJECT

public:
    static CoachedSessionCue &instance();

    // Raises the counter by one and returns its old value.
    static int request();

    // True once for each new counter value: several requests before a take count as one.
    static bool take();

    int value() const { return m_value; }

signals:
    void valueChanged(int value);

private:
    CoachedSessionCue() = default;

    int m_value = 0;
    // The value taken last; starts at the counter's start, so nothing is pending before a request.
    int m_consumed = 0;
};

} // namespace kestrevan
