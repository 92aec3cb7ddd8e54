#pragma once

#include "core/theme/cut_shape_border.h"
#include "presentation/widgets/motion/animation_value.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class CoachedSessionCue;
class Timer;

// Draws the eye to the Launch Game button after the app bar's Start Coached Session: the page
// goes to its top, then the button pulses (1.04 for 200 ms) and glows (780 ms in all). Each
// request of the coached-session cue plays once; under reduced motion only the scroll happens.
//
// Widgets cannot paint outside themselves: the glow is drawn by a halo, a sibling stacked under
// the wrapper ("launch-emphasis-glow"), and the child sits in a scale layer
// ("launch-emphasis-scale") with a 2 % margin so the pulse is not clipped.
class LaunchGameEmphasis : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{780};
    static constexpr std::chrono::milliseconds kScrollDuration{220};
    static constexpr std::chrono::milliseconds kLandDelay{320};
    static constexpr int kMaxArrivalRetries = 10;
    static constexpr double kPeakScale = 1.04;
    static constexpr double kGlowAlpha = 0.25;

    // The router's location now; none counts as on the goals screen.
    using LocationFn = std::function<std::optional<QString>()>;

    // Plays for each request of `cue` (none: never on its own).
    LaunchGameEmphasis(QWidget *child, CutShapeBorder shape, QRgb glowColor, LocationFn location = {},
                       CoachedSessionCue *cue = nullptr, QWidget *parent = nullptr);
    ~LaunchGameEmphasis() override;

    // The two value sequences at a time into the run.
    static double scaleAt(std::chrono::milliseconds elapsed);
    static double glowAt(std::chrono::milliseconds elapsed);

    // A still of the run at `elapsed`, for captures; none returns to the live run.
    void freezeAt(std::optional<std::chrono::milliseconds> elapsed);

    // As drawn now: 1 and 0 while no pulse runs.
    double scale() const;
    double glow() const;
    bool isPulsing() const { return m_controller.isAnimating(); }
    // Runs started so far.
    int generation() const { return m_generation; }
    bool isLandTimerActive() const;

    QWidget *child() const { return m_child; }
    QWidget *scaleLayer() const { return m_scaleLayer; }
    QWidget *glowLayer() const { return m_halo; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class LaunchEmphasisHalo;

    void onRequest();
    void start(bool arrived);
    void afterArrival(bool arrived, int retries);
    void land(bool arrived);
    void afterLanding(bool arrived);
    bool onGoals() const;
    void layoutChild();
    void syncHalo();
    QMargins pulseMargins() const;

    QWidget *m_child;
    QWidget *m_scaleLayer;
    CutShapeBorder m_shape;
    QRgb m_glowColor;
    LocationFn m_location;
    QPointer<CoachedSessionCue> m_cue;
    AnimationValue m_controller;
    int m_generation = 0;
    std::optional<std::chrono::milliseconds> m_frozen;
    Timer *m_landTimer;
    QPointer<QWidget> m_halo;
    QMetaObject::Connection m_cueConnection;
};

} // namespace kestrevan
