/*
 * Draws a selection fill that grows and drains along one edge direction. SelectSweepFill turns
 * changes of selection into runs of a linear controller; its value passes through a curve to
 * become a clip rectangle, or becomes an opacity under reduced motion. Controller updates and
 * relay notifications both end in the changed signal, which SelectSweep connects to its own
 * repaint. Painting reads the current state afresh, so setters only store values and notify.
 */
#include "presentation/widgets/motion/select_sweep.h"

#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

std::chrono::milliseconds sweepShare(std::chrono::milliseconds total, double fraction)
{
    return std::chrono::milliseconds(std::lround(static_cast<double>(total.count()) * std::clamp(fraction, 0.0, 1.0)));
}

} // namespace

SelectSweepFill::SelectSweepFill(bool selected, EdgeDirection direction, std::optional<SweepSlot> slot,
                                 QObject *parent)
    : QObject(parent), m_controller([this] { emit changed(); }, selected ? 1.0 : 0.0), m_selected(selected),
      m_direction(direction)
{
    setSlot(std::move(slot));
}

SelectSweepFill::~SelectSweepFill()
{
    // The callback captures this object and emits its signal, so it is removed before the members
    // are torn down.
    m_controller.setOnUpdate(nullptr);
    QObject::disconnect(m_relayConnection);
}

void SelectSweepFill::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // A jump lands on exactly 0 or 1, where sweepValue skips the curves, so the run direction can
    // stay as it was.
    if (!MotionEnvironment::foreground()) {
        m_controller.jumpTo(selected ? 1.0 : 0.0);
        return;
    }
    const double from = m_controller.value();
    if (selected) {
        const auto forward = MotionEnvironment::reduced() ? kReducedForwardDuration : kForwardDuration;
        // Set before the start, so that an update from the new run is already read through the
        // matching curve.
        m_reverseRun = false;
        m_controller.start(from, 1.0, sweepShare(forward, 1.0 - from));
    } else {
        m_reverseRun = true;
        m_controller.start(from, 0.0, sweepShare(kReverseDuration, from));
    }
}

void SelectSweepFill::setDirection(EdgeDirection direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    emit changed();
}

void SelectSweepFill::setSlot(std::optional<SweepSlot> slot)
{
    SweepRelay *before = m_slot ? m_slot->relay.data() : nullptr;
    // Both relay pointers are read before the move empties the argument. The connection is renewed
    // only when the relay differs or none exists; a new index on the same relay just needs the
    // repaint below.
    SweepRelay *after = slot ? slot->relay.data() : nullptr;
    m_slot = std::move(slot);
    if (before != after || !m_relayConnection) {
        QObject::disconnect(m_relayConnection);
        if (after)
            m_relayConnection = connect(after, &SweepRelay::changed, this, &SelectSweepFill::changed);
    }
    emit changed();
}

double SelectSweepFill::sweepValue() const
{
    const double t = m_controller.value();
    if (t <= 0.0 || t >= 1.0)
        return std::clamp(t, 0.0, 1.0);
    static const MotionCurve enter = MotionCurves::enter();
    static const MotionCurve exit = MotionCurves::exitReverse();
    return m_reverseRun ? exit.transform(t) : enter.transform(t);
}

QRectF SelectSweepFill::clipRect(QSizeF size) const
{
    // The order sets the priority: reduced motion uses the full rectangle and leaves the change to
    // opacity, then a travelling fill from the relay wins, and the segment's own sweep comes last.
    if (MotionEnvironment::reduced())
        return QRectF(QPointF(0, 0), size);
    if (m_slot && m_slot->relay) {
        if (const std::optional<QRectF> travelling = m_slot->relay->fillRect(m_slot->index, size))
            return *travelling;
    }
    return SelectSweep::sweepRect(size, m_direction, sweepValue());
}

double SelectSweepFill::opacity() const
{
    return MotionEnvironment::reduced() ? std::clamp(m_controller.value(), 0.0, 1.0) : 1.0;
}

void SelectSweepFill::paint(QPainter &painter, const QRectF &rect, const CutShapeBorder &shape, QRgb color) const
{
    const double alpha = opacity();
    // The clip is computed in segment coordinates and then moved to where the rectangle lies in
    // the painter.
    const QRectF clip = clipRect(rect.size()).translated(rect.topLeft());
    if (alpha <= 0.0 || clip.width() <= 0.0 || clip.height() <= 0.0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * alpha);
    // Intersecting keeps a clip set by the caller. The path is built for the whole rectangle and
    // cut by the clip, so the corners stay in place while the fill edge moves.
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.fillPath(m_paths.path(rect, shape.cut()), QColor::fromRgba(color));
    shape.paint(painter, rect, &m_paths);
    painter.restore();
}

SelectSweep::SelectSweep(QWidget *child, bool selected, EdgeDirection direction, CutShapeBorder shape,
                         std::optional<SweepSlot> slot, std::optional<QRgb> color, QWidget *parent)
    : SingleChildHost(child, parent), m_fill(new SelectSweepFill(selected, direction, std::move(slot), this)),
      m_shape(shape), m_color(color.value_or(AppTheme::darkTheme()->kit.selectSweep.fill))
{
    connect(m_fill, &SelectSweepFill::changed, this, qOverload<>(&QWidget::update));
}

// Each rectangle is built from two corner points, not from a point and a size. For 200 by 40 at t
// 0.25, Right covers x 150 to 200 and Down covers y 30 to 40.
QRectF SelectSweep::sweepRect(QSizeF size, EdgeDirection direction, double t)
{
    const double v = std::clamp(t, 0.0, 1.0);
    const double w = size.width();
    const double h = size.height();
    switch (direction) {
    case EdgeDirection::Left:
        return QRectF(QPointF(0, 0), QPointF(v * w, h));
    case EdgeDirection::Right:
        return QRectF(QPointF((1 - v) * w, 0), QPointF(w, h));
    case EdgeDirection::Up:
        return QRectF(QPointF(0, 0), QPointF(w, v * h));
    case EdgeDirection::Down:
        return QRectF(QPointF(0, (1 - v) * h), QPointF(w, h));
    }
    return {};
}

void SelectSweep::setColor(QRgb color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SelectSweep::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_fill->paint(painter, QRectF(rect()), m_shape.scaled(UiScale::instance().zoom()), m_color);
}

} // namespace kestrevan
