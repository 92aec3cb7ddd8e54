/*
 * Draws a circular gauge whose shown number runs towards its target value, with an arc, a knob, a
 * centre picture and the number itself. The target is kept apart from the shown value: the first
 * show event or a later change starts the run, and each step of it asks for a repaint. Painting
 * reuses a cached ring pixmap as long as everything the ring depends on is unchanged, then lays
 * the logo and the number on top. The static helpers hold the geometry and work on plain numbers,
 * so the ring and its knob share one angle formula.
 */
#include "presentation/widgets/custom/custom_circular_meter.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// QPainterPath takes degrees while the geometry helpers work in radians; the ring drawing converts
// with this.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

} // namespace

// The shown value starts at 0 and stays there until the first show event. The accessible name
// carries the target value, so it does not change with each step of the count.
CustomCircularMeter::CustomCircularMeter(double value, double size, QRgb progressColor, double knobSize,
                                         QWidget *parent)
    : QWidget(parent), m_style(AppTheme::darkTheme()->kit.circularMeter), m_value(value), m_size(size),
      m_progressColor(progressColor), m_knobSize(knobSize), m_shown([this] { update(); }, 0.0)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::number(value, 'f', 2));
}

CustomCircularMeter::~CustomCircularMeter()
{
    // The update callback captures this widget, so it is detached before the members and the
    // QWidget base are torn down.
    m_shown.setOnUpdate(nullptr);
}

// Rounded up so that a fractional zoomed size still fits: 150 at zoom 1.25 is 187.5 and gives 188.
QSize CustomCircularMeter::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(zoomed(m_size)));
    return {side, side};
}

void CustomCircularMeter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Hiding and showing the meter again does not restart the count from zero.
    m_shownOnce = true;
    runTo(m_value, 0.0);
}

void CustomCircularMeter::runTo(double value, double from)
{
    // Under reduced motion the meter does not count: it shows its value at once.
    if (MotionEnvironment::reduced(this))
        m_shown.jumpTo(value);
    else
        m_shown.start(from, value, kAnimation, Easing::easeOutCubic());
}

// Before the first show only the target is stored, and the show event then counts to the latest
// one. After that a change in mid-run starts from the value on screen, so the arc does not jump.
void CustomCircularMeter::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    setAccessibleName(QString::number(value, 'f', 2));
    if (m_shownOnce)
        runTo(value, m_shown.value());
}

void CustomCircularMeter::setProgressColor(QRgb color)
{
    if (color == m_progressColor)
        return;
    m_progressColor = color;
    // A repaint is enough, because the colour is part of the drawing key and a new one makes the
    // ring redraw.
    update();
}

void CustomCircularMeter::setKnobSize(double knobSize)
{
    if (knobSize == m_knobSize)
        return;
    m_knobSize = knobSize;
    update();
}

QString CustomCircularMeter::numberText() const
{
    return QString::number(shownValue(), 'f', 2);
}

bool CustomCircularMeter::isTabletWidth(double screenWidth)
{
    return screenWidth >= 600 && screenWidth < 1200;
}

bool CustomCircularMeter::isTablet() const
{
    return ResponsiveContext(this).isTablet();
}

// Linear and not clamped, so callers keep to 0..10: a shown value of 5 gives 135° of the 270°.
double CustomCircularMeter::sweepFor(double shown)
{
    return shown / kScale * kFullSweep;
}

// Widget y points down, so a growing angle runs clockwise. With size 100 and a shown value of 5
// the angle is 135° + 135° = 270°, which puts the knob at the top, at (50, 8).
QPointF CustomCircularMeter::knobCentre(double shown, double size)
{
    const double angle = kStartAngle + sweepFor(shown);
    const double r = kRadiusFactor * size;
    return {size / 2 + r * std::cos(angle), size / 2 + r * std::sin(angle)};
}

double CustomCircularMeter::knobRadius(double knobSize, bool tablet)
{
    return knobSize * (tablet ? 0.25 : 0.5);
}

double CustomCircularMeter::whiteKnobRadius(double size, bool tablet)
{
    return kWhiteKnobFactor * size * (tablet ? 0.7 : 1.0);
}

// The cache is static, so all meters share it, and it has no lock: call this from the GUI thread
// only. Size and pixel ratio enter the key with two decimals.
QImage CustomCircularMeter::logo(double side, qreal dpr)
{
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1@%2").arg(side, 0, 'f', 2).arg(dpr, 0, 'f', 2);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Device pixels, rounded up: a side of 70 at ratio 1.5 gives 105.
    const QSize pixels(static_cast<int>(std::ceil(side * dpr)), static_cast<int>(std::ceil(side * dpr)));
    QImageReader reader(kLogoPath);
    // Knowing the natural size before decoding lets the reader scale while it reads and keep the
    // aspect ratio. If the size is unknown, the picture is read unscaled.
    const QSize natural = reader.size();
    if (natural.isValid())
        reader.setScaledSize(natural.scaled(pixels, Qt::KeepAspectRatio));
    QImage out = reader.read();
    if (!out.isNull())
        out.setDevicePixelRatio(dpr);
    // A running zoom change could add an entry per step, so the whole cache is dropped once it
    // holds more than 16.
    if (cache.size() > 16)
        cache.clear();
    // A failed read is stored too, as a null image, so it is not tried again on every paint; the
    // caller has to check for null.
    cache.insert(key, out);
    return out;
}

// Returns the cached ring, or redraws it when the key differs. The reference is to a member and
// its content changes with the next redraw. The key leaves out the meter's size because that is
// fixed at construction; a setter for it would have to add it here.
const QPixmap &CustomCircularMeter::drawing()
{
    const bool tablet = isTablet();
    const qreal dpr = devicePixelRatioF();
    const double zoom = UiScale::instance().zoom();
    const DrawingKey key{shownValue(), m_progressColor, m_knobSize, tablet, dpr, zoom};
    if (key == m_drawingKey && !m_drawing.isNull())
        return m_drawing;
    m_drawingKey = key;
    ++m_drawings;

    const double s = zoomed(m_size);
    const double v = shownValue();
    QPixmap pixmap(QSize(static_cast<int>(std::ceil(s * dpr)), static_cast<int>(std::ceil(s * dpr))));
    // Set before the painter opens, so all drawing below is in logical pixels.
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content and must be filled before painting.
    pixmap.fill(QColor::fromRgba(tokens::clear));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const double r = kRadiusFactor * s;
    const QRectF circle(s / 2 - r, s / 2 - r, 2 * r, 2 * r);
    // Qt counts angles counter-clockwise with y up: our clockwise angle a is −a there.
    const double startDegrees = -kStartAngle * kDegreesPerRadian;
    const auto arc = [&](double sweep) {
        QPainterPath path;
        path.arcMoveTo(circle, startDegrees);
        // Negative because Qt's positive sweeps run counter-clockwise.
        path.arcTo(circle, startDegrees, -sweep * kDegreesPerRadian);
        return path;
    };
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(m_style.track), kTrackWidthFactor * s, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc(kFullSweep));
    // At zero only the track is drawn; a round-capped arc without length and a knob would
    // otherwise suggest progress.
    if (v > 0) {
        p.setPen(QPen(QColor::fromRgba(m_progressColor), kProgressWidthFactor * s, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arc(sweepFor(v)));
        const QPointF knob = knobCentre(v, s);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(m_progressColor));
        const double kr = knobRadius(zoomed(m_knobSize), tablet);
        p.drawEllipse(knob, kr, kr);
        // Drawn after the coloured knob, so it lies on top as its centre.
        p.setBrush(QColor::fromRgba(m_style.knob));
        const double wr = whiteKnobRadius(s, tablet);
        p.drawEllipse(knob, wr, wr);
    }
    // The painter has to finish before the pixmap is assigned, since sharing a pixmap that is
    // still being painted on is not allowed.
    p.end();
    m_drawing = pixmap;
    return m_drawing;
}

void CustomCircularMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = zoomed(m_size);
    const QRectF box(0, 0, s, s);
    painter.drawPixmap(QPointF(0, 0), drawing());

    const double side = kLogoFactor * s;
    const QImage image = logo(side, devicePixelRatioF());
    if (!image.isNull()) {
        // The logical size, after the pixel ratio is taken out; a picture that is not square is
        // thus still centred.
        const QSizeF shown = image.deviceIndependentSize();
        painter.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), image);
    }

    const TextStyle style = AppTextStyles::scoreAt(1.0).withSize(kNumberFactor * s).withColor(m_style.number);
    TextPainter::draw(painter, box, Qt::AlignCenter, numberText(), style);
}

} // namespace kestrevan
