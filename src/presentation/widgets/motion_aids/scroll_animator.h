#pragma once

#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/easing.h"

#include <QObject>

#include <chrono>
#include <functional>

class QAbstractScrollArea;
class QScrollBar;

namespace kestrevan {

// The animated vertical offset of one scroll area, shared by everything that scrolls it (wheel
// steps, the "More below" button): a new run replaces the running one, whose `done` then runs as
// interrupted. It lives as a child of the area, so it goes with it.
class ScrollAnimator final : public QObject {
    Q_OBJECT

public:
    // The area's animator, made on first use.
    static ScrollAnimator *of(QAbstractScrollArea *area);

    // Animates the vertical offset to `offset` (clamped to the extents). `done` runs once when the
    // run ends, completed or interrupted.
    void animateTo(double offset, std::chrono::milliseconds duration, Easing easing,
                   std::function<void()> done = {});
    // Stops a running animation and sets the offset.
    void jumpTo(double offset);
    bool isAnimating() const { return m_value.isAnimating(); }

private:
    explicit ScrollAnimator(QAbstractScrollArea *area);
    QScrollBar *bar() const;
    void apply();

    QAbstractScrollArea *m_area;
    AnimationValue m_value;
};

} // namespace kestrevan
