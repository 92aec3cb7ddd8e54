#pragma once

#include "core/theme/cut_shape_border.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/select_sweep_direction.h"
#include "presentation/widgets/motion/single_child_host.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <optional>

namespace kestrevan {

// The selection fill of one segment, without a widget of its own: controls that paint their
// whole segment themselves (so that it moves as one under the pressable feedback) use it
// directly; `SelectSweep` wraps it around a child.
//
// Selecting grows the fill from `direction` over 180 ms on the entrance curve; deselecting
// drains it toward that edge over 120 ms on the flipped standard-accelerate curve (the curve is
// chosen when a run starts and kept until it ends). Under reduced motion the fill keeps its full
// size and fades instead (120 ms). In the background it switches at once. With a slot, a
// travelling fill of the relay takes the place of the segment's own clip.
class SelectSweepFill final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kForwardDuration{180};
    static constexpr std::chrono::milliseconds kReducedForwardDuration{120};
    static constexpr std::chrono::milliseconds kReverseDuration{120};

    explicit SelectSweepFill(bool selected, EdgeDirection direction = EdgeDirection::Left,
                             std::optional<SweepSlot> slot = std::nullopt, QObject *parent = nullptr);
    ~SelectSweepFill() override;

    // A new configuration; only a change of `selected` starts a run.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setDirection(EdgeDirection direction);
    EdgeDirection direction() const { return m_direction; }
    void setSlot(std::optional<SweepSlot> slot);
    const std::optional<SweepSlot> &slot() const { return m_slot; }

    // The controller, 0 (empty) to 1 (full), linear in time.
    double controllerValue() const { return m_controller.value(); }
    bool isAnimating() const { return m_controller.isAnimating(); }
    // The controller through the curve of the current run.
    double sweepValue() const;

    // The clip of the fill for a segment of `size`, and its opacity, as painted now.
    QRectF clipRect(QSizeF size) const;
    double opacity() const;

    // Paints `color` in `shape` over `rect`, clipped and faded as above.
    void paint(QPainter &painter, const QRectF &rect, const CutShapeBorder &shape, QRgb color) const;

signals:
    // Repaint: the sweep moved or the relay notified.
    void changed();

private:
    AnimationValue m_controller;
    bool m_selected;
    bool m_reverseRun = false;
    EdgeDirection m_direction;
    std::optional<SweepSlot> m_slot;
    QMetaObject::Connection m_relayConnection;
    mutable CutPathCache m_paths;
};

// The fill layer of one segment under the segment's content: a rectangle clipped out of the
// segment's cut shape that grows from one edge (see `SelectSweepFill`). Without a colour it fills
// in the theme's `SelectSweepStyle`.
// The shape is at zoom 1 and clipped at the UI zoom.
class SelectSweep : public SingleChildHost {
    Q_OBJECT

public:
    SelectSweep(QWidget *child, bool selected, EdgeDirection direction, CutShapeBorder shape,
                std::optional<SweepSlot> slot = std::nullopt, std::optional<QRgb> color = std::nullopt,
                QWidget *parent = nullptr);

    // The fill for width w, height h and progress t (clamped to 0..1), in the segment's
    // coordinates: growing from the left covers (0, 0, t·w, h), from the right ((1 − t)·w, 0, w, h),
    // from the top (0, 0, w, t·h), from the bottom (0, (1 − t)·h, w, h).
    static QRectF sweepRect(QSizeF size, EdgeDirection direction, double t);

    SelectSweepFill &fill() const { return *m_fill; }
    void setSelected(bool selected) { m_fill->setSelected(selected); }
    bool isSelected() const { return m_fill->isSelected(); }
    void setDirection(EdgeDirection direction) { m_fill->setDirection(direction); }
    void setSlot(std::optional<SweepSlot> slot) { m_fill->setSlot(std::move(slot)); }
    void setColor(QRgb color);
    QRgb color() const { return m_color; }
    const CutShapeBorder &shape() const { return m_shape; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SelectSweepFill *m_fill;
    CutShapeBorder m_shape;
    QRgb m_color;
};

} // namespace kestrevan
