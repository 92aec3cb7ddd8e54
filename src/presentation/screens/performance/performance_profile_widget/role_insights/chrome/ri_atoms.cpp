/*
 * Draws the small decorative parts of the role insights panel (a diamond, corner brackets, a
 * backdrop glow and a padlock) and reports when the pointer enters or leaves a wrapped child. The
 * painted widgets store little more than a colour or an inset and work out their shapes afresh in
 * each paintEvent from the zoom or the widget's size. The diamond and padlock have a fixed,
 * zoom-dependent size hint, so they follow UiScale; the brackets and backdrop adapt to whatever
 * size they are given. The painted widgets ignore the mouse, which leaves hovering and clicks to
 * the widgets beneath or around them.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_atoms.h"

#include "core/theme/argb.h"
#include "core/theme/role_insights_styles.h"
#include "core/theme/ui_scale.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

RiGem::RiGem(QRgb color, double size, QWidget *parent) : QWidget(parent), m_color(color), m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size hint depends on the zoom, so the parent layout must be told to ask for it again
    // when the zoom changes.
    UiScale::follow(this, [this] { updateGeometry(); });
}

// Works from the half diagonal: a square of side 10 gives half = 10 × 1.414 / 2 ≈ 7.07, so the
// corners lie 7.07 from the centre along both axes. The save and restore keep the antialiasing
// hint from leaking into a caller's painter. The size is used as given, so callers apply the zoom
// first.
void RiGem::paint(QPainter &painter, QPointF centre, double size, QRgb color)
{
    const double half = size * M_SQRT2 / 2;
    QPainterPath diamond;
    diamond.moveTo(centre.x(), centre.y() - half);
    diamond.lineTo(centre.x() + half, centre.y());
    diamond.lineTo(centre.x(), centre.y() + half);
    diamond.lineTo(centre.x() - half, centre.y());
    diamond.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(diamond, QColor::fromRgba(color));
    painter.restore();
}

QSize RiGem::sizeHint() const
{
    // Rounded up so the corners are not cut off: a zoomed size of 10 spans 14.14 and gets a side
    // of 15.
    const int side = static_cast<int>(std::ceil(zoomed(m_size) * M_SQRT2));
    return {side, side};
}

void RiGem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), zoomed(m_size), m_color);
}

// The child may be null, which leaves the layout empty. With zero margins and spacing, the hover
// area matches the child's cell exactly.
RiHoverRegion::RiHoverRegion(QString statKey, OnHover onHover, QWidget *child, QWidget *parent)
    : QWidget(parent), m_statKey(std::move(statKey)), m_onHover(std::move(onHover)), m_child(child)
{
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

void RiHoverRegion::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_onHover)
        m_onHover(m_statKey);
}

void RiHoverRegion::leaveEvent(QEvent *event)
{
    // Leaving reports nullopt rather than an empty string, so a listener can tell "no stat" from a
    // key. An empty callback is skipped, as calling an empty std::function throws.
    QWidget::leaveEvent(event);
    if (m_onHover)
        m_onHover(std::nullopt);
}

RiWebBrackets::RiWebBrackets(double inset, QWidget *parent) : QWidget(parent), m_inset(inset)
{
    setObjectName(QStringLiteral("web-brackets"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Each bracket is two thin rectangles along the outer sides of an arm × arm square. At zoom 1 with
// an inset of 10 on a 200 × 100 stage, the squares start at (10, 10) and (174, 74); the second
// one's edges are then x 188 to 190 and y 88 to 90.
QList<QRectF> RiWebBrackets::strokes(QSizeF size) const
{
    const double inset = zoomed(m_inset);
    const double arm = zoomed(kArm);
    const double stroke = zoomed(kStroke);
    const QRectF topLeft(inset, inset, arm, arm);
    const QRectF bottomRight(size.width() - inset - arm, size.height() - inset - arm, arm, arm);
    return {
        QRectF(topLeft.left(), topLeft.top(), arm, stroke),
        QRectF(topLeft.left(), topLeft.top(), stroke, arm),
        QRectF(bottomRight.right() - stroke, bottomRight.top(), stroke, arm),
        QRectF(bottomRight.left(), bottomRight.bottom() - stroke, arm, stroke),
    };
}

void RiWebBrackets::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = QColor::fromRgba(riChromeStyle().accent);
    for (const QRectF &stroke : strokes(size()))
        painter.fillRect(stroke, color);
}

// Returns a brush for an area whose top-left is (0, 0). For 1000 × 500 the reference box is (-300,
// -140, 1600, 400). The centre sits at 0.5 - 0.38 = 0.12 of its height, y = -92, above the visible
// area. The colour runs out at 0.8 × 0.6 = 0.48 of the box, 192 px further down, so the glow ends
// at y = 100 on the centre line.
QBrush RiBackdropPainter::brush(QSizeF size) const
{
    const RiChromeStyle &style = riChromeStyle();
    // Laid out on a unit square, then stretched over the reference box.
    QRadialGradient gradient(QPointF(0.5, 0.5 + kCentreY / 2), kRadius);
    gradient.setColorAt(0, QColor::fromRgba(argb::withOpacity(style.accent, style.backdropOpacity)));
    // The last stop is the same accent at zero opacity, so the fade changes the alpha and not the
    // hue.
    gradient.setColorAt(kEndStop, QColor::fromRgba(argb::withOpacity(style.accent, 0)));
    const double w = size.width();
    const double h = size.height();
    const QRectF reference(w / 2 - 0.8 * w, 0.12 * h - 0.4 * h, 1.6 * w, 0.8 * h);
    QBrush brush(gradient);
    QTransform transform;
    // Qt applies the later call to the points first, so the unit square is scaled and then moved.
    // In the opposite order the offset would be scaled too.
    transform.translate(reference.left(), reference.top());
    transform.scale(reference.width(), reference.height());
    brush.setTransform(transform);
    return brush;
}

void RiBackdropPainter::paint(QPainter &painter, QSizeF size) const
{
    // A zero width or height would make the brush's transform singular.
    if (size.isEmpty())
        return;
    painter.fillRect(QRectF(QPointF(0, 0), size), brush(size));
}

RiBackdrop::RiBackdrop(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ri-backdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RiBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RiBackdropPainter().paint(painter, size());
}

RiLockGlyph::RiLockGlyph(QRgb color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setObjectName(QStringLiteral("ri-tab-lock"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    UiScale::follow(this, [this] { updateGeometry(); });
}

QSize RiLockGlyph::sizeHint() const
{
    const int side = zoomedPx(kSize);
    return {side, side};
}

void RiLockGlyph::paintEvent(QPaintEvent *)
{
    // On an 8-unit grid: a shackle over the upper three units, the body filling the lower five.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the unit and the origin centres the 8 × 8 grid, so the padlock keeps
    // its proportions in a box that is not square.
    const double u = std::min(width(), height()) / 8.0;
    const QPointF origin((width() - 8 * u) / 2, (height() - 8 * u) / 2);
    const QColor color = QColor::fromRgba(m_color);
    QPainterPath shackle;
    shackle.moveTo(origin + QPointF(2 * u, 4 * u));
    shackle.lineTo(origin + QPointF(2 * u, 3 * u));
    // The ellipse's middle is at 0.7 + 4.6 / 2 = 3 units, just where the left leg ends. The arc
    // starts there at 180° and runs clockwise over the top to (6, 3), where the right leg begins.
    shackle.arcTo(QRectF(origin + QPointF(2 * u, 0.7 * u), QSizeF(4 * u, 4.6 * u)), 180, -180);
    shackle.lineTo(origin + QPointF(6 * u, 4 * u));
    painter.setPen(QPen(color, 1.1 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);
    // The body is drawn after the shackle and starts at 3.6 units, so it covers the round leg ends
    // at 4. The pen is cleared first, or its outline would enlarge the body.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(origin + QPointF(0.75 * u, 3.6 * u), QSizeF(6.5 * u, 4.4 * u)), 0.8 * u, 0.8 * u);
}

} // namespace kestrevan
