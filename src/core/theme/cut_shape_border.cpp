/*
 * Builds and strokes a rectangle whose top-left and bottom-right corners are cut by diagonals.
 * CutShapeBorder::pathFor holds all the geometry. Both border classes pick an inset from their
 * side, fetch the path for it, from a CutPathCache if one is given, and hand it to strokeSide. The
 * copy, scale and lerp methods return new values and leave their object untouched, so borders can
 * be animated freely. The hashes use the same fields that the exact equality in the header
 * compares.
 */
#include "core/theme/cut_shape_border.h"

#include "core/theme/decoration.h"

#include <QHashFunctions>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

QSizeF lerpSize(QSizeF a, QSizeF b, double t)
{
    return {lerpDouble(a.width(), b.width(), t), lerpDouble(a.height(), b.height(), t)};
}

QString sizeText(QSizeF size)
{
    return QStringLiteral("Size(%1, %2)").arg(size.width()).arg(size.height());
}

// With a cache the result refers to the cached entry, otherwise to `local`, which is why the
// caller must supply it: it has to outlive the use of the returned reference.
const QPainterPath &pathOrCached(CutPathCache *cache, const QRectF &rect, QSizeF cut, double inset,
                                 QPainterPath &local)
{
    if (cache)
        return cache->path(rect, cut, inset);
    local = CutShapeBorder::pathFor(rect, cut, inset);
    return local;
}

void strokeSide(QPainter &painter, const QPainterPath &path, const BorderSide &side)
{
    QPen pen(QColor::fromRgba(side.color), side.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // The save and restore keep the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A leftover brush would fill the closed outline as well as stroke it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

CutShapeBorder CutShapeBorder::fromRun(double run)
{
    // The drop follows from the run: a run of 6 gives 6 × tan 61° ≈ 10.8.
    return CutShapeBorder(QSizeF(run, run * std::tan(kDiagonalAngle)));
}

QPainterPath CutShapeBorder::pathFor(const QRectF &rect, QSizeF cut, double inset)
{
    const double L = rect.left(), T = rect.top(), R = rect.right(), B = rect.bottom();
    // Clamped on the full rectangle, before the inset.
    const double cx = std::min(cut.width(), (R - L) / 2);
    const double cy = std::min(cut.height(), (B - T) / 2);
    const double l = L + inset, t = T + inset, r = R - inset, b = B - inset;

    QPainterPath path;
    // This branch also keeps a zero out of the divisions by cx and cy below.
    if (cx <= 0 || cy <= 0) {
        path.addRect(QRectF(QPointF(l, t), QPointF(r, b)));
        return path;
    }
    // Where the inset diagonal meets the inset straight edges, measured from the full edges.
    const double e = cx * cy + std::hypot(cx, cy) * inset;
    const double f = (e - cx * inset) / cy;
    const double g = (e - cy * inset) / cx;
    // Runs clockwise from the top edge. The bottom-right corner reuses f and g from the opposite
    // edges, and closing the path draws the top-left diagonal.
    path.moveTo(L + f, t);
    path.lineTo(r, t);
    path.lineTo(r, B - g);
    path.lineTo(R - f, b);
    path.lineTo(l, b);
    path.lineTo(l, T + g);
    path.closeSubpath();
    return path;
}

QMarginsF CutShapeBorder::dimensions() const
{
    // strokeInset() is clamped at zero, so the margins are never negative.
    const double s = strokeInset();
    return {s, s, s, s};
}

void CutShapeBorder::paint(QPainter &painter, const QRectF &rect, CutPathCache *cache) const
{
    if (!m_side.paints())
        return;
    // The centre line of the stroke: half a width inside for an inside stroke, on the outline
    // when centred, half a width outside for an outside one.
    const double w = m_side.width;
    // For a width of 2, alignments of −1, 0 and 1 give insets of 1, 0 and −1; a negative inset
    // moves the outline outwards.
    const double inset = (1.0 - (m_side.strokeAlign + 1.0) / 2.0) * w - w / 2.0;
    QPainterPath local;
    strokeSide(painter, pathOrCached(cache, rect, m_cut, inset, local), m_side);
}

CutShapeBorder CutShapeBorder::copyWith(std::optional<BorderSide> side) const
{
    return CutShapeBorder(m_cut, side.value_or(m_side));
}

CutShapeBorder CutShapeBorder::scaled(double t) const
{
    // Cut and side shrink together, so a border without a counterpart grows out of, or shrinks to,
    // a plain rectangle: a 6 × 11 cut at t = 0.5 is 3 × 5.5.
    return CutShapeBorder(m_cut * t, m_side.scaled(t));
}

CutShapeBorder CutShapeBorder::lerpFrom(const std::optional<CutShapeBorder> &a, double t) const
{
    if (!a)
        return scaled(t);
    return CutShapeBorder(lerpSize(a->m_cut, m_cut, t), BorderSide::lerp(a->m_side, m_side, t));
}

CutShapeBorder CutShapeBorder::lerpTo(const std::optional<CutShapeBorder> &b, double t) const
{
    if (!b)
        return scaled(1.0 - t);
    return CutShapeBorder(lerpSize(m_cut, b->m_cut, t), BorderSide::lerp(m_side, b->m_side, t));
}

QString CutShapeBorder::toString() const
{
    return QStringLiteral("CutShapeBorder(%1, cut: %2)").arg(m_side.toString(), sizeText(m_cut));
}

QPainterPath CutInputBorder::innerPath(const QRectF &rect) const
{
    return CutShapeBorder::pathFor(rect, m_cut, m_side.width);
}

QMarginsF CutInputBorder::dimensions() const
{
    // A negative width claims no room.
    const double w = std::max(0.0, m_side.width);
    return {w, w, w, w};
}

void CutInputBorder::paint(QPainter &painter, const QRectF &rect, CutPathCache *cache) const
{
    if (!m_side.paints())
        return;
    QPainterPath local;
    // Half the width inwards puts the stroke's outer edge exactly on the outline, without
    // consulting the side's alignment.
    strokeSide(painter, pathOrCached(cache, rect, m_cut, m_side.width / 2.0, local), m_side);
}

CutInputBorder CutInputBorder::copyWith(std::optional<BorderSide> borderSide) const
{
    return CutInputBorder(m_cut, borderSide.value_or(m_side));
}

CutInputBorder CutInputBorder::scaled(double t) const
{
    return CutInputBorder(m_cut * t, m_side.scaled(t));
}

CutInputBorder CutInputBorder::lerpFrom(const std::optional<CutInputBorder> &a, double t) const
{
    if (!a)
        return scaled(t);
    return CutInputBorder(lerpSize(a->m_cut, m_cut, t), BorderSide::lerp(a->m_side, m_side, t));
}

CutInputBorder CutInputBorder::lerpTo(const std::optional<CutInputBorder> &b, double t) const
{
    if (!b)
        return scaled(1.0 - t);
    return CutInputBorder(lerpSize(m_cut, b->m_cut, t), BorderSide::lerp(m_side, b->m_side, t));
}

QString CutInputBorder::toString() const
{
    return QStringLiteral("CutInputBorder(%1, cut: %2)").arg(m_side.toString(), sizeText(m_cut));
}

size_t qHash(const CutShapeBorder &border, size_t seed)
{
    // Distinct from an input border with the same side and cut.
    return qHashMulti(seed, 1, border.side(), border.cut().width(), border.cut().height());
}

size_t qHash(const CutInputBorder &border, size_t seed)
{
    // The leading 2 plays the part of the 1 in the hash above and must stay different from it.
    return qHashMulti(seed, 2, border.borderSide(), border.cut().width(), border.cut().height());
}

const QPainterPath &CutPathCache::path(const QRectF &rect, QSizeF cut, double inset)
{
    for (const Entry &entry : m_entries) {
        if (entry.rect == rect && entry.cut == cut && entry.inset == inset)
            return entry.path;
    }
    // Eviction goes by age of insertion, as a hit does not move its entry. A seventh distinct
    // outline drops the oldest, so a widget cycling through more than six would rebuild paths in
    // each paint.
    if (m_entries.size() >= kCapacity)
        m_entries.removeFirst();
    m_entries.append({rect, cut, inset, CutShapeBorder::pathFor(rect, cut, inset)});
    return m_entries.last().path;
}

} // namespace kestrevan
