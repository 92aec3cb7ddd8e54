#pragma once

#include <QObject>

namespace kestrevan {

// The request to start a coached session, a counter from 0. The app bar's Start Coached Session
// raises it; the goals screen takes each new value once and emphasises its launch control. The
// composition root makes the one both share.
class CoachedSessionCue final : public QObject {
    Q_OBJECT

public:
    explicit CoachedSessionCue(QObject *parent = nullptr) : QObject(parent) {}

    // Raises the counter by one and returns its old value.
    int request();

    // True once for each new counter value: several requests before a take count as one.
    bool take();

    int value() const { return m_value; }

signals:
    void valueChanged(int value);

private:
    int m_value = 0;
    // The value taken last; starts at the counter's start, so nothing is pending before a request.
    int m_consumed = 0;
};

} // namespace kestrevan
