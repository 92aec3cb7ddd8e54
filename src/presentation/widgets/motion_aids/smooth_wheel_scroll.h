#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class QAbstractScrollArea;
class QWheelEvent;

namespace kestrevan {

// Turns mouse-wheel steps over a scroll area into short animated scrolls (140 ms, ease-out
// cubic). It sits on the area's viewport and sees its wheel events before the area does. Steps
// that come while one animates add to its target, not to the half-way offset, so three quick
// steps of 100 end 300 further down. Touchpad gestures are left to the area. While tickers are
// muted for the area (`LifecycleTickerMode`), a step jumps.
class SmoothWheelScroll final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{140};

    // Installs itself on `area`; it is a child of the area.
    explicit SmoothWheelScroll(QAbstractScrollArea *area);

    // The logical pixels a wheel event asks to scroll down (negative: up): its pixel delta when it
    // has one, else its angle in notches × the desktop's lines per notch × the bar's single step.
    static double wheelDelta(const QWheelEvent &event, int singleStep);

    std::optional<double> pendingTarget() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the event was taken.
    bool onWheel(QWheelEvent *event);

    QPointer<QAbstractScrollArea> m_area;
    std::optional<double> m_pending;
};

} // namespace kestrevan
