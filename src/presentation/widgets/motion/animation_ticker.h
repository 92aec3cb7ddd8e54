#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

namespace kestrevan {

class AnimationValue;
class Timer;
class TickersEnabled;

// The one ticking source of every `AnimationValue`: a ~60 Hz timer on the project clock that
// runs only while at least one value animates and the application-wide tickers flag is on. A
// muted ticker lets time pass: when it resumes, every value jumps to where its clock says.
class AnimationTicker final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFrameInterval{16};

    // The composition root makes the process's one and installs it before any view exists; it
    // outlives every value.
    explicit AnimationTicker(QObject *parent = nullptr);
    ~AnimationTicker() override;

    // The installed ticker: values are made deep inside widgets the root never sees.
    static AnimationTicker &instance();

    // Values animating right now, whether or not the ticker is muted. The frame probe reports
    // frames driven by these.
    static int runningCount();

    // Instant mode: every run jumps to its end and loops do not start. For tests and captures.
    static void setInstant(bool instant);
    static bool isInstant();

    // Whether the frame timer is armed.
    bool isTicking() const;

private:
    friend class AnimationValue;

    void add(AnimationValue *value);
    void remove(AnimationValue *value);
    bool contains(const AnimationValue *value) const;
    bool gateOpen();
    void reconsider();
    void tick();

    std::vector<AnimationValue *> m_running;
    Timer *m_timer = nullptr;
    QPointer<TickersEnabled> m_gate;
    bool m_instant = false;
};

// Instant mode for one scope.
class ScopedInstantAnimations {
public:
    ScopedInstantAnimations() : m_previous(AnimationTicker::isInstant())
    {
        AnimationTicker::setInstant(true);
    }
    ~ScopedInstantAnimations() { AnimationTicker::setInstant(m_previous); }
    ScopedInstantAnimations(const ScopedInstantAnimations &) = delete;
    ScopedInstantAnimations &operator=(const ScopedInstantAnimations &) = delete;

private:
    bool m_previous;
};

} // namespace kestrevan
