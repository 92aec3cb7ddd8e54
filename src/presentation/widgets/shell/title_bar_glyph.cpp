/*
 * Turns a glyph name into strokes and keeps the result as a picture. Grid maps the 16-unit design
 * grid into a box and moves chosen coordinates onto physical pixels, paintTitleBarGlyph builds one
 * path from those points and strokes it, and the widget draws that into a pixmap which paintEvent
 * copies to the screen. An empty picture is the sign that it must be drawn again, so whatever
 * changes the look has to clear it.
 */
#include "presentation/widgets/shell/title_bar_glyph.h"

#include "core/theme/ui_scale.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

int titleBarStrokePixels(double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0)
        ratio = 1;
    // At ratio 1 this is 1.3, so 1 pixel; at 1.5 it is 1.95, so 2; at 2 it is 2.6, so 3. The lower
    // bound keeps a line visible at tiny ratios, where rounding would give 0.
    return std::clamp(int(std::lround(1.3 * ratio)), 1, 16);
}

double titleBarSnapPhysical(double physical, int strokePixels)
{
    // A 1-pixel stroke at 10.7 goes to 10.5 and fills pixel 10 exactly; a 2-pixel stroke goes to
    // 11 and covers pixels 10 and 11. On the wrong grid the edges would be smeared over
    // half-covered pixels.
    return strokePixels % 2 == 1 ? std::floor(physical) + 0.5 : std::round(physical);
}

namespace {

// Grid units to painter coordinates, with snapping done in physical pixels.
class Grid {
public:
    Grid(const QRectF &box, TitleBarGlyphScale scale)
        : m_origin(box.topLeft()),
          m_unit(std::min(box.width(), box.height()) / 16.0),
          m_dpr(scale.devicePixelRatio > 0 && std::isfinite(scale.devicePixelRatio) ? scale.devicePixelRatio : 1),
          m_stroke(titleBarStrokePixels(scale.ratio))
    {
    }

    double strokeWidth() const { return m_stroke / m_dpr; }
    double x(double units, bool snap = false) const { return place(m_origin.x() + units * m_unit, snap); }
    double y(double units, bool snap = false) const { return place(m_origin.y() + units * m_unit, snap); }
    QPointF at(double ux, double uy, bool snap = false) const { return {x(ux, snap), y(uy, snap)}; }
    double units(double u) const { return u * m_unit; }

private:
    double place(double v, bool snap) const
    {
        // At a device pixel ratio of 1.5 with a 2-pixel stroke, 2.5 becomes 3.75 physical, snaps
        // to 4 and returns as about 2.67.
        return snap ? titleBarSnapPhysical(v * m_dpr, m_stroke) / m_dpr : v;
    }

    QPointF m_origin;
    double m_unit;
    double m_dpr;
    int m_stroke;
};

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

} // namespace

void paintTitleBarGlyph(QPainter &painter, const QRectF &box, TitleBarGlyph glyph, const QColor &color,
                        TitleBarGlyphScale scale)
{
    const Grid g(box, scale);
    QPainterPath path;
    switch (glyph) {
    case TitleBarGlyph::back:
        path = polyline({g.at(10, 3.5), g.at(5.5, 8), g.at(10, 12.5)});
        break;
    case TitleBarGlyph::forward:
        path = polyline({g.at(6, 3.5), g.at(10.5, 8), g.at(6, 12.5)});
        break;
    case TitleBarGlyph::update: {
        // The arrowhead's tip below reuses this snapped x, so shaft and head meet even where
        // snapping moved the shaft off 8.
        const double shaft = g.x(8, true);
        path.moveTo(shaft, g.y(2.5));
        path.lineTo(shaft, g.y(10));
        path.addPath(polyline({g.at(4.5, 6.5), QPointF(shaft, g.y(10)), g.at(11.5, 6.5)}));
        path.addPath(polyline({g.at(2.5, 10, true), g.at(2.5, 13.5, true), g.at(13.5, 13.5, true),
                               g.at(13.5, 10, true)}));
        break;
    }
    case TitleBarGlyph::coach: {
        // Radius 5.5 around (8, 9) ends the band at x 2.5 and 13.5, level with the tops and outer
        // edges of the two rounded boxes.
        const double r = g.units(5.5);
        const QRectF circle(g.x(8) - r, g.y(9) - r, 2 * r, 2 * r);
        path.arcMoveTo(circle, 180);
        path.arcTo(circle, 180, -180); // clockwise on screen over the top
        path.addRoundedRect(QRectF(g.at(2.5, 9), g.at(5, 13.5)), g.units(1), g.units(1));
        path.addRoundedRect(QRectF(g.at(11, 9), g.at(13.5, 13.5)), g.units(1), g.units(1));
        break;
    }
    case TitleBarGlyph::clock: {
        const double r = g.units(5.5);
        path.addEllipse(g.at(8, 8), r, r);
        path.addPath(polyline({g.at(8, 5), g.at(8, 8), g.at(10.5, 9.5)}));
        break;
    }
    case TitleBarGlyph::minimize:
        path = polyline({g.at(4, 8, true), g.at(12, 8, true)});
        break;
    case TitleBarGlyph::maximize:
        path.addRect(QRectF(g.at(4, 4, true), g.at(12, 12, true)));
        break;
    case TitleBarGlyph::restore:
        path.addRect(QRectF(g.at(4, 6, true), g.at(10, 12, true)));
        // The rear square is left open where the front one covers it; with no fill, its hidden
        // lines would show through.
        path.addPath(polyline({g.at(6, 6, true), g.at(6, 4, true), g.at(12, 4, true), g.at(12, 10, true),
                               g.at(10, 10, true)}));
        break;
    case TitleBarGlyph::close:
        path = polyline({g.at(4.5, 4.5), g.at(11.5, 11.5)});
        path.addPath(polyline({g.at(11.5, 4.5), g.at(4.5, 11.5)}));
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A brush left set by the caller would fill the outlines, open ones included.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, g.strokeWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

TitleBarGlyphIcon::TitleBarGlyphIcon(TitleBarGlyph glyph, double size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    UiScale::follow(this, [this] {
        // paintEvent compares the pixel ratio but not the zoom, so a zoom change must drop the
        // picture here.
        m_picture = {};
        updateGeometry();
        update();
    });
}

void TitleBarGlyphIcon::setGlyph(TitleBarGlyph glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    m_picture = {};
    update();
}

void TitleBarGlyphIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_picture = {};
    update();
}

QSize TitleBarGlyphIcon::sizeHint() const
{
    const int side = int(std::lround(m_size * UiScale::instance().zoom()));
    return {side, side};
}

QPixmap TitleBarGlyphIcon::picture(TitleBarGlyph glyph, double size, const QColor &color, double devicePixelRatio)
{
    const double zoom = UiScale::instance().zoom();
    // Rounded up so a fractional edge still fits: 16 at zoom 1.1 and ratio 1.5 is 26.4, so 27
    // pixels.
    const int side = int(std::ceil(size * zoom * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintTitleBarGlyph(painter, QRectF(0, 0, size * zoom, size * zoom), glyph, color,
                       {devicePixelRatio * zoom, devicePixelRatio});
    return pixmap;
}

void TitleBarGlyphIcon::paintEvent(QPaintEvent *)
{
    const double dpr = devicePixelRatioF();
    if (m_picture.isNull() || m_pictureRatio != dpr) {
        m_picture = picture(m_glyph, m_size, m_color, dpr);
        m_pictureRatio = dpr;
        ++m_builds;
    }
    QPainter painter(this);
    const double side = m_size * UiScale::instance().zoom();
    // Whole-pixel offsets keep the snapped strokes on the grid they were drawn for.
    painter.drawPixmap(QPointF(std::floor((width() - side) / 2.0), std::floor((height() - side) / 2.0)), m_picture);
}

} // namespace kestrevan
