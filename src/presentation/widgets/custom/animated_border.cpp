/*
 * Paints a rounded border whose two-colour gradient turns around the widget's centre. A repeating
 * animation runs from 0 to 1 and requests repaints, and paintEvent turns the current fraction into
 * the two ends of the gradient. Turning starts in the constructor or through
 * restartGatedAnimations, and in neither case under reduced motion.
 */
#include "presentation/widgets/custom/animated_border.h"

#include "core/theme/app_theme.h"
#include "core/theme/decoration.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace kestrevan {

AnimatedBorder::AnimatedBorder(double width, double height, QWidget *child, QWidget *parent)
    : SingleChildHost(child, parent), m_style(AppTheme::darkTheme()->kit.animatedBorder),
      m_turn([this] { update(); })
{
    setUpForegroundGate();
    UiScale::follow(this, [this, width, height] {
        setFixedSize(static_cast<int>(std::round(zoomed(width))), static_cast<int>(std::round(zoomed(height))));
        const int inset = zoomedPx(kInset);
        setPadding(QMargins(inset, inset, inset, inset));
    });
    if (appIsForeground() && !MotionEnvironment::reduced(this))
        startTurning();
}

AnimatedBorder::~AnimatedBorder()
{
    // The callback goes first, so stopping the animation cannot call update() on a widget being
    // destroyed.
    m_turn.setOnUpdate(nullptr);
    m_turn.stop();
    disposeForegroundGate();
}

double AnimatedBorder::turn() const
{
    return std::fmod(m_phase + m_turn.value(), 1.0);
}

void AnimatedBorder::startTurning()
{
    // The angle must be saved before the jump to zero, or the border would snap back on a restart.
    // A phase of 0.5 with the animation at 0.7 carries on from 0.2.
    m_phase = turn();
    m_turn.jumpTo(0.0);
    m_turn.repeat(0.0, 1.0, kPeriod);
}

void AnimatedBorder::restartGatedAnimations()
{
    // Under reduced motion the border stands still.
    if (!m_turn.isAnimating() && !MotionEnvironment::reduced(this))
        startTurning();
}

std::pair<QPointF, QPointF> AnimatedBorder::gradientAxis(double t, QSizeF size)
{
    const double theta = 2.0 * std::numbers::pi * t;
    const double w = size.width();
    const double h = size.height();
    const double m = std::max(w, h) / 2;
    // Dividing by half of each side makes the offset m pixels long in every direction. For 300 by
    // 100, m is 150: t = 0 gives (1, 0) and t = 0.25 gives (0, 3). A side of zero gives 0 instead
    // of a division by zero.
    const QPointF begin(w > 0 ? std::cos(theta) * m / (w / 2) : 0.0, h > 0 ? std::sin(theta) * m / (h / 2) : 0.0);
    return {begin, -begin};
}

void AnimatedBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const double stroke = zoomed(kBorderWidth);
    // The pen is centred on its path, so the path runs half a stroke inside the widget; on the
    // edge itself, the outer half would be clipped.
    const QRectF stroked(QPointF(stroke / 2, stroke / 2), QPointF(w - stroke / 2, h - stroke / 2));
    const auto [begin, end] = gradientAxis(turn(), QSizeF(w, h));
    QLinearGradient gradient(alignmentPoint(begin, stroked), alignmentPoint(end, stroked));
    gradient.setColorAt(0.0, QColor::fromRgba(m_style.from));
    gradient.setColorAt(1.0, QColor::fromRgba(m_style.to));
    painter.setPen(QPen(QBrush(gradient), stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(stroked, zoomed(kRadius), zoomed(kRadius));
}

} // namespace kestrevan
