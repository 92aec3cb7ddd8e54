#pragma once

#include "data/models/role_insights/role_stat_tables.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_radar_geometry.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

class QPainter;

namespace kestrevan {

// The performance web's two layers, beneath and above the centre core.
using PerfLayer = RiWebLayer;

// Which web a painter draws. The all-stats web has one sector per run of stats of one category,
// tones labels by verdict only and draws every dot in the player's colour.
enum class RiWebScheme { performance, allStats };

// A category's sector colour on the all-stats web.
QRgb riCategoryHue(RiCategory category);
// A stat's axis label on the all-stats web: its verdict's colour, else grey.
QRgb riAllStatsAxisTone(const RiStat &stat);

// A group's sector colour, chosen by its title; other titles keep the group's own colour.
QRgb riWebSectorHue(const RiPerfGroup &group);
// The colour of a stat's axis label: grey for a placeholder, the verdict's colour, else the
// colour of the stat's group.
QRgb riPerfAxisTone(const RiStat &stat, QRgb groupColour);

// One sector: the angles its band covers, and the index of its group (a category run of the
// all-stats web).
struct PerfSpan {
    double start = 0;
    double end = 0;
    int group = 0;
};

// A painted region offered to accessibility: one per sector of the wheel layer.
struct PerfSectorNode {
    QString key;   // "web-sector-" + the group's title, line break kept
    QRectF rect;   // in wheel-box coordinates
    QString label; // the title read on one line

    friend bool operator==(const PerfSectorNode &, const PerfSectorNode &) = default;
};

// Draws one layer of the performance web of one role: the wheel (sector fills, spokes, score
// rings, bands with their names, separators and axis labels) or the player's glowing polygon with
// its dots. Rebuilt with every build of the view; it holds no state.
class PerfRadarPainter {
public:
    QList<RiStat> stats;                // the axes, group after group
    QList<RiPerfGroupStats> groups;     // the groups with at least one stat; unused by the all-stats web
    RiRadarGeometry geometry;
    std::optional<QString> focusKey;    // the hovered stat, else the pinned one
    double labelScale = 1;
    PerfLayer layer = PerfLayer::wheel;
    // False draws the player's glow as a plain stroke: the reference the benchmark measures against.
    bool blurGlow = true;
    RiWebScheme scheme = RiWebScheme::performance;

    void paint(QPainter &painter) const;

    // The sector hue of the first group that holds the stat, else the no-group colour.
    QRgb groupColorOf(const RiStat &stat) const;
    QRgb axisTone(const RiStat &stat) const;
    // The groups' sectors in order; together they tile the circle.
    QList<PerfSpan> spans() const;
    // The stat under focus, as a set; empty without a focus.
    QSet<QString> active() const;
    bool isFocused(const RiStat &stat) const { return focusKey && *focusKey == stat.key; }
    bool isDimmed(const RiStat &stat) const { return focusKey && *focusKey != stat.key; }
    // The category runs of the all-stats web; empty for the performance web.
    QList<RiCategoryGroup> categoryRuns() const;

    // What axis i is drawn with.
    QColor labelColor(int axis) const;
    QColor dotColor(int axis) const;
    double dotRadius(int axis) const;
    // The focus ring around a focused stat's dot; none for the others.
    std::optional<double> focusRingRadius(int axis) const;

    // The accessibility nodes: the wheel layer's sectors; none for the player layer or no stats.
    QList<PerfSectorNode> sectorSemantics() const;

    bool shouldRepaint(const PerfRadarPainter &old) const;
    bool shouldRebuildSemantics(const PerfRadarPainter &old) const;

private:
    QRgb spanHue(const PerfSpan &span) const;
    QString spanTitle(const PerfSpan &span) const;
    QString spanKey(const PerfSpan &span) const;
    double dimmedAlpha() const;

    void paintWheel(QPainter &painter) const;
    void paintSectorFills(QPainter &painter, const QList<PerfSpan> &spans) const;
    void paintBands(QPainter &painter, const QList<PerfSpan> &spans) const;
    void paintBandLabels(QPainter &painter) const;
    void paintWeb(QPainter &painter) const;
};

} // namespace kestrevan
