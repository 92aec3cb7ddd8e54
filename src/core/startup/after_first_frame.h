#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace kestrevan {

// Start-up work the first screen does not need (the desktop's link handler, the first coach
// update check): held until the root view has drawn its first frame, or start-up ended without
// one, then run once in the order it came, a turn after the frame so it never delays its paint.
class AfterFirstFrame : public QObject {
    Q_OBJECT

public:
    using Work = std::function<void()>;

    explicit AfterFirstFrame(QObject *parent = nullptr) : QObject(parent) {}

    // Held until open(); once open, runs on the next turn.
    void post(Work work);
    // Lets the held work run; later calls do nothing.
    void open();
    bool isOpen() const { return m_open; }

private:
    void runHeld();

    std::vector<Work> m_held;
    bool m_open = false;
};

} // namespace kestrevan
