#include "presentation/widgets/custom/animated_border.h"

#include "core/theme/app_theme.h"
#include "core/theme/decoration.h"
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
    setFixedSize(static_cast<int>(std::round(width)), static_cast<int>(std::round(height)));
    setPadding(QMargins(kInset, kInset, kInset, kInset));
    if (appIsForeground() && !MotionEnvironment::reduced(this))
        startTurning();
}

AnimatedBorder::~AnimatedBorder()
{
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
    const QPointF begin(w > 0 ? std::cos(theta) * m / (w / 2) : 0.0, h > 0 ? std::sin(theta) * m / (h / 2) : 0.0);
    return {begin, -begin};
}

void AnimatedBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QRectF stroked(QPointF(1, 1), QPointF(w - 1, h - 1));
    const auto [begin, end] = gradientAxis(turn(), QSizeF(w, h));
    QLinearGradient gradient(alignmentPoint(begin, stroked), alignmentPoint(end, stroked));
    gradient.setColorAt(0.0, QColor::fromRgba(m_style.from));
    gradient.setColorAt(1.0, QColor::fromRgba(m_style.to));
    painter.setPen(QPen(QBrush(gradient), kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(stroked, kRadius, kRadius);
}

} // namespace kestrevan
