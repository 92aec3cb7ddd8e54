/*
 * Draws a round gauge of moving liquid and animates it with two looping values, one for the wave
 * and one for the bob. A change of either value reaches frame(), which asks for a repaint;
 * paintEvent() then takes a snapshot of both through liquid(), paints it clipped to the inner
 * circle and lays a stored pixmap of shading and text over it. That pixmap can be reused between
 * frames because the percent is fixed at construction.
 */
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/liquid_sphere.h"

#include "core/theme/faction_winrate_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrevan {

double LiquidPainter::restingLevel(double height) const
{
    // y runs downwards, so a full sphere rests at 0 and an empty one at the full height, and a
    // positive bob lowers the surface. With percent 75, height 100 and bob 1 the result is 25 +
    // 0.4 × 3.5 = 26.4.
    return (1 - percent / 100) * height + bob * 0.4 * amplitude(height);
}

double LiquidPainter::surfaceAt(double x, QSizeF size) const
{
    const double w = size.width();
    // Exactly one sine period spans the width, and a phase of 2π gives the same curve as 0, which
    // lets the wave loop restart without a jump.
    return restingLevel(size.height()) + amplitude(size.height()) * std::sin(2 * std::numbers::pi * x / w + phase);
}

void LiquidPainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    QPainterPath surface;
    surface.moveTo(0, surfaceAt(0, size));
    for (int x = 1; x < w; ++x)
        surface.lineTo(x, surfaceAt(x, size));
    surface.lineTo(w, surfaceAt(w, size));
    // The copy is closed into a fillable shape while `surface` stays open, so the crest stroke
    // follows the waterline and not the sides or bottom.
    QPainterPath liquid = surface;
    liquid.lineTo(w, h);
    liquid.lineTo(0, h);
    liquid.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(QPointF(0, restingLevel(h)), QPointF(0, h));
    fill.setColorAt(0, QColor::fromRgba(topColor));
    fill.setColorAt(1, QColor::fromRgba(bottomColor));
    painter.fillPath(liquid, fill);
    QPen crest(QColor::fromRgba(argb::withOpacity(factionWinrateStyle().shine, 0.28)), 1.5);
    crest.setCapStyle(Qt::RoundCap);
    painter.strokePath(surface, crest);
    painter.restore();
}

bool LiquidPainter::shouldRepaint(const LiquidPainter &previous) const
{
    return percent != previous.percent || phase != previous.phase || bob != previous.bob ||
           topColor != previous.topColor || bottomColor != previous.bottomColor;
}

// NaN is tested first because std::clamp would let it through, and it would then reach the
// liquid's level and the rounded figure.
LiquidSphere::LiquidSphere(double percent, QRgb color, QRgb deepColor, double size, QWidget *parent)
    : QWidget(parent), m_percent(std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0)), m_color(color),
      m_deepColor(deepColor), m_size(size)
{
    setUpForegroundGate();
    m_wave.setOnUpdate([this] { frame(); });
    m_bob.setOnUpdate([this] { frame(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The stored pixmap is matched by pixel size alone, so it is dropped here in case the units
    // change the figure's text but not the size.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        m_overlay = QPixmap();
        updateGeometry();
    });
    if (appIsForeground())
        restartGatedAnimations();
}

LiquidSphere::~LiquidSphere()
{
    // The callbacks go first so that stop() cannot call back into a widget being destroyed. The
    // gate is a base class and outlives the members, so it is released while both values still
    // exist.
    m_wave.setOnUpdate(nullptr);
    m_wave.stop();
    m_bob.setOnUpdate(nullptr);
    m_bob.stop();
    disposeForegroundGate();
}

QString LiquidSphere::figureText() const
{
    return QString::number(std::lround(m_percent)) + QLatin1Char('%');
}

LiquidPainter LiquidSphere::liquid() const
{
    return {m_percent, m_wave.value() * 2 * std::numbers::pi, (m_bob.value() - 0.5) * 2, m_color, m_deepColor};
}

QSize LiquidSphere::sizeHint() const
{
    const int side = int(std::lround(UiScale::instance().scaleWidth(m_size)));
    return {side, side};
}

QList<AnimationValue *> LiquidSphere::gatedControllers()
{
    return {&m_wave, &m_bob};
}

void LiquidSphere::restartGatedAnimations()
{
    // A loop still running is left alone.
    if (!m_wave.isAnimating())
        m_wave.repeat(0.0, 1.0, kWavePeriod);
    // The bob's two ends are different heights, so it runs back and forth; the wave's ends look
    // alike, so it can start over from 0.
    if (!m_bob.isAnimating())
        m_bob.repeat(0.0, 1.0, kBobSwing, Easing::linear(), AnimationValue::RepeatMode::Reverse);
}

void LiquidSphere::frame()
{
    ++m_frames;
    update();
}

const QPixmap &LiquidSphere::overlay(double side)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(int(std::ceil(side * dpr)), int(std::ceil(side * dpr)));
    if (!m_overlay.isNull() && m_overlay.size() == pixels)
        return m_overlay;
    const FactionWinrateStyle &st = factionWinrateStyle();
    m_overlay = QPixmap(pixels);
    m_overlay.setDevicePixelRatio(dpr);
    m_overlay.fill(Qt::transparent);
    QPainter painter(&m_overlay);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side, side);
    // Alignments run from (−1, −1) to (1, 1); radii are fractions of the diameter.
    const auto at = [&](double ax, double ay) { return QPointF(side / 2 * (1 + ax), side / 2 * (1 + ay)); };
    QRadialGradient shade(at(0.35, 0.45), 0.95 * side);
    shade.setColorAt(0.55, QColor::fromRgba(argb::withOpacity(st.shade, 0)));
    shade.setColorAt(1.0, QColor::fromRgba(argb::withOpacity(st.shade, 0.45)));
    painter.fillRect(box, shade);
    QRadialGradient highlight(at(-0.45, -0.55), 0.7 * side);
    highlight.setColorAt(0, QColor::fromRgba(argb::withOpacity(st.shine, 0.28)));
    highlight.setColorAt(0.35, QColor::fromRgba(argb::withOpacity(st.shine, 0.08)));
    highlight.setColorAt(0.75, QColor::fromRgba(argb::withOpacity(st.shine, 0)));
    painter.fillRect(box, highlight);
    // The glint: a rounded box placed by its alignment inside the circle's box.
    const QSizeF glintSize(0.22 * side, 0.12 * side);
    // For side 100 the glint is 22 × 12 and its corner lands at 39 × 0.55 = 21.45 and 44 × 0.4 =
    // 17.6, up and left of the centre.
    const QPointF glintAt((side - glintSize.width()) / 2 * (1 - 0.45), (side - glintSize.height()) / 2 * (1 - 0.6));
    const QRectF glint(glintAt, glintSize);
    QRadialGradient glow(glint.center(), std::max(glint.width(), glint.height()) / 2);
    glow.setColorAt(0, QColor::fromRgba(argb::withOpacity(st.shine, 0.55)));
    glow.setColorAt(1, QColor::fromRgba(argb::withOpacity(st.shine, 0)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawRoundedRect(glint, glint.height() / 2, glint.height() / 2);
    TextPainter::draw(painter, box, Qt::AlignCenter, figureText(), st.sphereFigure());
    return m_overlay;
}

void LiquidSphere::paintEvent(QPaintEvent *)
{
    const FactionWinrateStyle &st = factionWinrateStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(st.sphereGround));
    painter.drawEllipse(circle);

    const double rim = zoomed(kRimWidth);
    const QRectF inner = circle.adjusted(rim, rim, -rim, -rim);
    QPainterPath clip;
    clip.addEllipse(inner);
    painter.save();
    painter.setClipPath(clip);
    painter.translate(inner.topLeft());
    liquid().paint(painter, inner.size());
    painter.drawPixmap(QPointF(0, 0), overlay(inner.width()));
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(st.sphereRim), rim));
    // A pen straddles its path, so half a rim of inset keeps the stroke inside the circle and
    // covers the band left around the liquid.
    painter.drawEllipse(circle.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2));
}

} // namespace kestrevan
