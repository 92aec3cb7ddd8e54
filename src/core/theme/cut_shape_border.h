#pragma once

#include "core/theme/border_side.h"

#include <QList>
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <algorithm>

#include <optional>

class QPainter;

namespace kestrevan {

class CutPathCache;

// The house shape of interactive elements: a rectangle whose top-left and bottom-right corners
// are cut by straight diagonals. `cut` is the diagonal's run (width) and drop (height).
class CutShapeBorder {
public:
    // The standard cuts, in logical pixels (not scaled).
    static constexpr QSizeF kCutSmall{4, 7};    // small buttons and chips, panel close buttons
    static constexpr QSizeF kCutDefault{6, 11}; // buttons, chips, fields, tabs, sweeps
    static constexpr QSizeF kCutLarge{9, 16};   // extra-large buttons
    // The house diagonal: 61°, in radians.
    static constexpr double kDiagonalAngle = 1.064650843716541;

    CutShapeBorder() = default;
    explicit CutShapeBorder(QSizeF cut, BorderSide side = BorderSide::none()) : m_side(side), m_cut(cut) {}
    // No side; the cut (run, run × tan 61°).
    static CutShapeBorder fromRun(double run);

    // The closed outline of `rect` with `cut`, every edge moved `inset` inwards — the diagonals
    // too, so a stroke on an inset outline is as wide along them as along the straight edges.
    // The cut is clamped to half of each side of the full rectangle; a cut with a component ≤ 0
    // (or a rectangle without height) gives a plain rectangle.
    static QPainterPath pathFor(const QRectF &rect, QSizeF cut, double inset = 0);

    const BorderSide &side() const { return m_side; }
    QSizeF cut() const { return m_cut; }

    QPainterPath outerPath(const QRectF &rect) const { return pathFor(rect, m_cut); }
    // The outline inside the side's stroke.
    QPainterPath innerPath(const QRectF &rect) const { return pathFor(rect, m_cut, strokeInset()); }
    // The room the border claims inside its rectangle on every edge.
    QMarginsF dimensions() const;

    // Strokes the side along the outline with sharp (mitred) corners; nothing without a side.
    // With `cache`, the stroke's path is reused while the rectangle stays the same.
    void paint(QPainter &painter, const QRectF &rect, CutPathCache *cache = nullptr) const;

    CutShapeBorder copyWith(std::optional<BorderSide> side = std::nullopt) const;
    CutShapeBorder scaled(double t) const;
    // From `a` (absent: this border scaled by t) to this border.
    CutShapeBorder lerpFrom(const std::optional<CutShapeBorder> &a, double t) const;
    // From this border to `b` (absent: this border scaled by 1 − t).
    CutShapeBorder lerpTo(const std::optional<CutShapeBorder> &b, double t) const;

    QString toString() const;

    // Exact, like the hash: QSizeF's own == is fuzzy and would let equal borders hash apart.
    friend bool operator==(const CutShapeBorder &a, const CutShapeBorder &b)
    {
        return a.m_side == b.m_side && a.m_cut.width() == b.m_cut.width() &&
               a.m_cut.height() == b.m_cut.height();
    }

private:
    double strokeInset() const { return std::max(0.0, m_side.strokeInset()); }

    BorderSide m_side = BorderSide::none();
    QSizeF m_cut;
};

// The same outline as the border of a text field. Its stroke always lies wholly inside the
// rectangle, whatever the side's stroke alignment, and the label gets no gap in it.
class CutInputBorder {
public:
    CutInputBorder() = default;
    CutInputBorder(QSizeF cut, BorderSide borderSide) : m_side(borderSide), m_cut(cut) {}

    const BorderSide &borderSide() const { return m_side; }
    QSizeF cut() const { return m_cut; }

    QPainterPath outerPath(const QRectF &rect) const { return CutShapeBorder::pathFor(rect, m_cut); }
    QPainterPath innerPath(const QRectF &rect) const;
    // The side's width on every edge.
    QMarginsF dimensions() const;
    void paint(QPainter &painter, const QRectF &rect, CutPathCache *cache = nullptr) const;

    CutInputBorder copyWith(std::optional<BorderSide> borderSide = std::nullopt) const;
    CutInputBorder scaled(double t) const;
    CutInputBorder lerpFrom(const std::optional<CutInputBorder> &a, double t) const;
    CutInputBorder lerpTo(const std::optional<CutInputBorder> &b, double t) const;

    QString toString() const;

    friend bool operator==(const CutInputBorder &a, const CutInputBorder &b)
    {
        return a.m_side == b.m_side && a.m_cut.width() == b.m_cut.width() &&
               a.m_cut.height() == b.m_cut.height();
    }

private:
    BorderSide m_side = BorderSide::none();
    QSizeF m_cut;
};

size_t qHash(const CutShapeBorder &border, size_t seed = 0);
size_t qHash(const CutInputBorder &border, size_t seed = 0);

// Keeps the few outlines a widget paints, so they are rebuilt when its size or shape changes
// rather than in every paint. Owned by the widget.
class CutPathCache {
public:
    // The outline of `rect`; the reference stays valid until the next call.
    const QPainterPath &path(const QRectF &rect, QSizeF cut, double inset = 0);
    void clear() { m_entries.clear(); }
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        QRectF rect;
        QSizeF cut;
        double inset;
        QPainterPath path;
    };
    // A widget paints an outline, a stroke line and perhaps a focus ring: a handful of entries.
    static constexpr qsizetype kCapacity = 6;
    QList<Entry> m_entries;
};

} // namespace kestrevan
