#pragma once

#include "presentation/widgets/display/cut_edge_box.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"
#include "presentation/widgets/motion_aids/hover_intent.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace kestrevan {

// The hint's button: a cut-edge box holding a downward arrow, light while hovered.
class CutScrollButton final : public CutEdgeBox, public HoverIntent {
    Q_OBJECT

public:
    static constexpr double kArrowSize = 16;
    static inline const QString kArrowPath = QStringLiteral(":/assets/icons/arrow-down.svg");

    explicit CutScrollButton(std::function<void()> onTap, QWidget *parent = nullptr);

    QRgb arrowColor() const;

protected:
    void paintInside(QPainter &painter, const QRectF &box) override;
    double paintOpacity() const override;
    void onActivated() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// Shown over a scroll area while more than 96 logical pixels of its content lie below what is
// visible: a small button (tooltip "More below") that fades in over 260 ms, bobs up and down
// three times (6 passes of 1400 ms, only in the foreground) and, when clicked, scrolls down by
// 85 % of the viewport over 420 ms. Hidden, it ignores the pointer. The bob stops when the
// application leaves the foreground and plays again when it returns or tickers come back on.
class ScrollMoreIndicator final : public QWidget, protected ForegroundAnimationGate {
    Q_OBJECT

public:
    static constexpr double kThreshold = 96;
    static constexpr std::chrono::milliseconds kBobPass{1400};
    static constexpr int kBobPasses = 6;
    static constexpr double kBobAmplitude = 3;
    static constexpr std::chrono::milliseconds kFade{260};
    static constexpr std::chrono::milliseconds kScroll{420};
    static constexpr double kPageFraction = 0.85;

    explicit ScrollMoreIndicator(QAbstractScrollArea *controller, QWidget *parent = nullptr);
    ~ScrollMoreIndicator() override;

    // Watches another area instead.
    void setController(QAbstractScrollArea *controller);
    QAbstractScrollArea *controller() const;

    // Whether more than the threshold remains below (re-evaluated on every change of the area).
    bool isHintVisible() const { return m_visible; }
    // The opacity drawn now, and the vertical shift of the bob (−3 … +3 at zoom 1).
    double opacity() const { return m_opacity.value(); }
    double bobOffset() const;
    bool isBobbing() const { return m_bob.isAnimating(); }
    CutScrollButton *button() const { return m_button; }

    // Where a click scrolls to: min(max(offset + 0.85 × viewport, 0), maximum).
    static double clickTarget(double offset, double viewportHeight, double maxExtent);
    // Re-reads the area now (it is also done on every change of the area).
    void evaluate();
    // What a click does.
    void scrollDown();

    QSize sizeHint() const override;

protected:
    QList<AnimationValue *> gatedControllers() override { return {&m_bob}; }
    void restartGatedAnimations() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attach(QAbstractScrollArea *area);
    void detach();
    void setHintVisible(bool visible);
    void startBob();
    void placeButton();

    QPointer<QAbstractScrollArea> m_controller;
    QList<QMetaObject::Connection> m_connections;
    CutScrollButton *m_button;
    bool m_visible = false;
    bool m_lastTickerMode = true;
    AnimationValue m_bob;
    AnimationValue m_opacity;
};

} // namespace kestrevan
