/*
 * Draws a radar chart of stats in two layers and describes its sectors for accessibility. paint()
 * draws either the wheel, with its sectors, rings, bands and labels, or the player's web with its
 * dots. spans() turns the axes into angular sectors, and spanHue, spanTitle and spanKey look each
 * one up again by its index, in the groups or, for the all-stats scheme, in the category runs.
 * Outside that scheme, stats must therefore list the groups' stats in group order. The two
 * comparison methods at the end tell the painter's holder when its picture or nodes are out of
 * date.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/perf_web/perf_radar_painter.h"

#include "core/theme/blur_cache.h"
#include "core/theme/ri_web_styles.h"
#include "core/theme/text_painter.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_labels/ri_web_labels.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <numbers>
#include <utility>

namespace kestrevan {

namespace {

using Wheel = RiWebWheelMetrics;

// Multiplies the colour's own alpha instead of replacing it: 0.5 with a factor of 0.4 becomes 0.2.
QColor riWithAlpha(QRgb rgb, double alpha)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QPointF riDirection(double angle)
{
    return {std::cos(angle), std::sin(angle)};
}

QRectF riCircle(QPointF centre, double radius)
{
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

double riDeg(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// The arc from screen angle a1 to a2 (clockwise) on the circle, as QPainterPath angles.
void riArcTo(QPainterPath &path, QPointF centre, double radius, double a1, double a2)
{
    // Screen y points down, so angles here grow clockwise, while QPainterPath counts
    // counter-clockwise in degrees; hence both signs flip. An a2 below a1 sweeps the other way, as
    // the outer edge in paintSectorFills needs. arcTo also draws a line from the current point to
    // the arc's start, so callers put the path there first.
    path.arcTo(riCircle(centre, radius), -riDeg(a1), -riDeg(a2 - a1));
}

} // namespace

QRgb riWebSectorHue(const RiPerfGroup &group)
{
    // Group title → its hue in the style.
    static const std::pair<QLatin1String, QRgb RiPerfWebStyle::*> hues[] = {
        {QLatin1String("Hero Impact"), &RiPerfWebStyle::heroImpact},
        {QLatin1String("Survival"), &RiPerfWebStyle::survival},
        {QLatin1String("Support Contribution"), &RiPerfWebStyle::supportContribution},
        {QLatin1String("Economy"), &RiPerfWebStyle::economy},
        {QLatin1String("Objective\nImpact"), &RiPerfWebStyle::objectiveImpact},
        {QLatin1String("Map Presence"), &RiPerfWebStyle::mapPresence},
        {QLatin1String("Lane Impact"), &RiPerfWebStyle::laneImpact},
    };
    // Titles must match exactly, line break included; a title not in the table keeps the group's
    // own colour.
    for (const auto &[title, hue] : hues)
        if (group.title == title)
            return riPerfWebStyle().*hue;
    return group.color;
}

// The order of the tests decides: an unjudged stat gets the placeholder even if it has a verdict,
// and a judged one without a verdict takes the group colour. The last return is reached only by a
// value outside the listed cases.
QRgb riPerfAxisTone(const RiStat &stat, QRgb groupColour)
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    if (!stat.judged)
        return style.placeholder;
    if (!stat.verdict)
        return groupColour;
    switch (*stat.verdict) {
    case RiVerdict::strength:
        return style.strength;
    case RiVerdict::areaToImprove:
        return style.areaToImprove;
    case RiVerdict::inconsistent:
        return style.inconsistent;
    }
    return groupColour;
}

QRgb riCategoryHue(RiCategory category)
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    switch (category) {
    case RiCategory::economy:
        return style.economy;
    case RiCategory::heroImpact:
        return style.heroImpact;
    case RiCategory::objectiveImpact:
        return style.objectiveImpact;
    case RiCategory::survival:
        return style.survival;
    case RiCategory::supportContribution:
        return style.supportContribution;
    case RiCategory::otherStats:
        return style.otherStats;
    }
    return style.otherStats;
}

QRgb riAllStatsAxisTone(const RiStat &stat)
{
    // A verdict-less stat, judged or not, reads grey; the group colour plays no part here.
    const QRgb grey = riPerfWebStyle().unjudgedLabel;
    // riPerfAxisTone tests judged first, so an unjudged stat that does have a verdict comes out as
    // the placeholder, not grey.
    return stat.verdict ? riPerfAxisTone(stat, grey) : grey;
}

// Works the runs out afresh on each call from the stats alone, so an index from spans() stays
// valid only while stats is unchanged.
QList<RiCategoryGroup> PerfRadarPainter::categoryRuns() const
{
    if (scheme != RiWebScheme::allStats)
        return {};
    return riGroupsOf(stats);
}

QRgb PerfRadarPainter::spanHue(const PerfSpan &span) const
{
    if (scheme == RiWebScheme::allStats)
        return riCategoryHue(categoryRuns()[span.group].category);
    return riWebSectorHue(groups[span.group].group);
}

QString PerfRadarPainter::spanTitle(const PerfSpan &span) const
{
    if (scheme == RiWebScheme::allStats)
        return RiCategoryX::label(categoryRuns()[span.group].category);
    return groups[span.group].group.title;
}

QString PerfRadarPainter::spanKey(const PerfSpan &span) const
{
    if (scheme == RiWebScheme::allStats)
        return RiCategoryX::key(categoryRuns()[span.group].category);
    return groups[span.group].group.title;
}

double PerfRadarPainter::dimmedAlpha() const
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    return scheme == RiWebScheme::allStats ? style.allStatsDimmedAlpha : style.dimmedAlpha;
}

QRgb PerfRadarPainter::groupColorOf(const RiStat &stat) const
{
    for (const RiPerfGroupStats &group : groups)
        if (group.stats.contains(stat))
            return riWebSectorHue(group.group);
    return riPerfWebStyle().noGroup;
}

QRgb PerfRadarPainter::axisTone(const RiStat &stat) const
{
    return riPerfAxisTone(stat, groupColorOf(stat));
}

// Each axis owns half a step on either side, so neighbouring sectors share an edge. With
// startAngle 0, step 0.4 and groups of 3 and 2, the spans are -0.2 to 1.0 and 1.0 to 1.8. An empty
// group still gets a span, of zero width, which keeps each index equal to the group's position. In
// the all-stats branch a run's end is its last axis, not one past it.
QList<PerfSpan> PerfRadarPainter::spans() const
{
    QList<PerfSpan> out;
    const double step = geometry.step();
    if (scheme == RiWebScheme::allStats) {
        const QList<RiCategoryGroup> runs = categoryRuns();
        for (int g = 0; g < runs.size(); ++g)
            out.append({geometry.startAngle + runs[g].start * step - step / 2,
                        geometry.startAngle + runs[g].end * step + step / 2, g});
        return out;
    }
    int i0 = 0;
    for (int g = 0; g < groups.size(); ++g) {
        const int k = int(groups[g].stats.size());
        out.append({geometry.startAngle + i0 * step - step / 2,
                    geometry.startAngle + (i0 + k - 1) * step + step / 2, g});
        i0 += k;
    }
    return out;
}

QSet<QString> PerfRadarPainter::active() const
{
    if (focusKey)
        return {*focusKey};
    return {};
}

QColor PerfRadarPainter::labelColor(int axis) const
{
    const RiStat &stat = stats[axis];
    // This branch returns before the focused tone is considered, so in the all-stats scheme focus
    // can affect a label only through dimming.
    if (scheme == RiWebScheme::allStats)
        return riWithAlpha(riAllStatsAxisTone(stat), isDimmed(stat) ? dimmedAlpha() : 1.0);
    const QRgb tone = isFocused(stat) ? riPerfWebStyle().focusedLabel : axisTone(stat);
    return riWithAlpha(tone, isDimmed(stat) ? dimmedAlpha() : 1.0);
}

QColor PerfRadarPainter::dotColor(int axis) const
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    const RiStat &stat = stats[axis];
    const bool light = stat.judged || scheme == RiWebScheme::allStats;
    return riWithAlpha(light ? style.player : style.placeholder, isDimmed(stat) ? dimmedAlpha() : 1.0);
}

double PerfRadarPainter::dotRadius(int axis) const
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    return (isFocused(stats[axis]) ? style.focusedDotGrowth : 1.0) * style.dotRadius * labelScale;
}

// Measured from the grown dot: with a dot radius of 3, growth 1.5, gap 2 and scale 2, the dot is 9
// and the ring 13. An axis without focus has no value, and paintWeb then draws no ring.
std::optional<double> PerfRadarPainter::focusRingRadius(int axis) const
{
    if (!isFocused(stats[axis]))
        return std::nullopt;
    return dotRadius(axis) + riPerfWebStyle().focusRingGap * labelScale;
}

void PerfRadarPainter::paint(QPainter &painter) const
{
    if (stats.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (layer == PerfLayer::wheel)
        paintWheel(painter);
    else
        paintWeb(painter);
    painter.restore();
}

// The order matters: the fills lie under the spokes and rings, the bands go over them, the
// separators then cut through all of these, and the labels come last so that nothing crosses them.
void PerfRadarPainter::paintWheel(QPainter &painter) const
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    const QPointF c(geometry.size / 2, geometry.size / 2);
    const double d = geometry.span();
    const double L = labelScale;
    const QList<PerfSpan> sectors = spans();

    paintSectorFills(painter, sectors);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(style.gridLine), 1));
    for (int i = 0; i < stats.size(); ++i)
        painter.drawLine(geometry.point(i, Wheel::kHub), geometry.point(i, 1));

    for (int j = 1; j <= Wheel::kRings; ++j) {
        const double radius = (Wheel::kHub + Wheel::kRingStep * j) * d;
        if (j == Wheel::kBenchmarkRing) {
            QPen dashed(QColor::fromRgba(style.benchmarkRing), L);
            dashed.setCapStyle(Qt::FlatCap);
            riWebDashedCircle(painter, c, dashed, radius, 2 * L, 4 * L);
        } else {
            painter.setPen(QPen(QColor::fromRgba(style.gridLine), 1));
            painter.drawEllipse(c, radius, radius);
        }
    }

    paintBands(painter, sectors);

    // The separators cut a gap between neighbouring sectors through fills, rings and band.
    QPen separator(QColor::fromRgba(style.separator), style.bandWidth * L);
    separator.setCapStyle(Qt::FlatCap);
    painter.setPen(separator);
    // The band is stroked around its middle radius, so half its width lies outside; the extra 1
    // takes the cut just past that edge.
    const double outer = Wheel::kSectorBand * d + style.bandWidth / 2 * L + 1;
    // Consecutive spans share an edge, so a line at each start also cuts the end of the span
    // before.
    for (const PerfSpan &span : sectors)
        painter.drawLine(c + riDirection(span.start) * Wheel::kHub * d, c + riDirection(span.start) * outer);

    paintBandLabels(painter);
}

void PerfRadarPainter::paintSectorFills(QPainter &painter, const QList<PerfSpan> &sectors) const
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    const QPointF c(geometry.size / 2, geometry.size / 2);
    const double inner = Wheel::kHub * geometry.span();
    const double outer = Wheel::kSectorBand * geometry.span();
    painter.setPen(Qt::NoPen);
    for (const PerfSpan &span : sectors) {
        QPainterPath path;
        // A ring segment: along the inner arc, out to the outer radius, back along the outer arc,
        // then closed.
        path.moveTo(c + riDirection(span.start) * inner);
        riArcTo(path, c, inner, span.start, span.end);
        path.lineTo(c + riDirection(span.end) * outer);
        riArcTo(path, c, outer, span.end, span.start);
        path.closeSubpath();
        painter.fillPath(path, riWithAlpha(spanHue(span), style.sectorFillAlpha));
    }
}

void PerfRadarPainter::paintBands(QPainter &painter, const QList<PerfSpan> &sectors) const
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    const QPointF c(geometry.size / 2, geometry.size / 2);
    const double L = labelScale;
    const double band = Wheel::kSectorBand * geometry.span();
    const double nameRadius = band + style.bandWidth / 2 * L + Wheel::kSectorNameGap * L;
    for (const PerfSpan &span : sectors) {
        const QRgb hue = spanHue(span);
        QPainterPath arc;
        // Starts the path on the arc itself; on an empty path, arcTo would first draw a line from
        // the origin.
        arc.arcMoveTo(riCircle(c, band), -riDeg(span.start));
        riArcTo(arc, c, band, span.start, span.end);
        QPen pen(QColor::fromRgba(hue), style.bandWidth * L);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(arc, pen);

        TextStyle nameStyle = RiText::label(hue, style.sectorNameSize * L, style.sectorNameTracking);
        nameStyle.height = 1.0;
        const QString name = riWebSectorName(spanTitle(span), nameStyle, span.start, span.end, nameRadius);
        riWebArcText(painter, name, c, nameStyle, nameRadius, (span.start + span.end) / 2);
    }
}

void PerfRadarPainter::paintBandLabels(QPainter &painter) const
{
    for (int i = 0; i < stats.size(); ++i) {
        const QString &label = stats[i].shortLabel;
        const QRectF box = perfBandLabelRect(geometry, i, label, labelScale);
        QColor color = labelColor(i);
        painter.save();
        // Dimming fades the whole label, letters and all.
        painter.setOpacity(color.alphaF());
        // The alpha now sits in the painter's opacity; left in the colour as well it would apply
        // twice, turning 0.4 into 0.16.
        color.setAlphaF(1);
        TextPainter::draw(painter, box, Qt::AlignLeft | Qt::AlignTop, label,
                          RiWebWheelMetrics::labelStyle(labelScale, color.rgba()));
        painter.restore();
    }
}

// Joins the tips in stat order into one closed outline, so that order shapes the web. The fill
// goes down first, then glow, line and dots; with fewer than three stats the outline encloses no
// area, leaving only strokes and dots.
void PerfRadarPainter::paintWeb(QPainter &painter) const
{
    const RiPerfWebStyle &style = riPerfWebStyle();
    const double L = labelScale;
    QPainterPath web;
    for (int i = 0; i < stats.size(); ++i) {
        const QPointF tip = perfTip(geometry, i, stats[i]);
        if (i == 0)
            web.moveTo(tip);
        else
            web.lineTo(tip);
    }
    web.closeSubpath();
    painter.fillPath(web, riWithAlpha(style.player, style.playerFillAlpha));

    QPen line(QColor::fromRgba(style.player), style.playerStroke * L, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    const QColor glow = riWithAlpha(style.player, style.playerGlowAlpha);
    if (blurGlow) {
        // The blurred shape is the outline of the stroked line, not the filled web, so the glow
        // spreads from the line alone. Without blur, the same stroke in the glow colour goes under
        // the line.
        QPainterPathStroker stroker(line);
        BlurCache::drawShape(painter, stroker.createStroke(web), glow.rgba(),
                             BlurCache::sigmaForBlurRadius(style.playerGlowBlurRadius));
    } else {
        QPen plain = line;
        plain.setColor(glow);
        painter.strokePath(web, plain);
    }
    painter.strokePath(web, line);

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < stats.size(); ++i) {
        const QPointF tip = perfTip(geometry, i, stats[i]);
        const double r = dotRadius(i);
        painter.setBrush(dotColor(i));
        painter.drawEllipse(tip, r, r);
        if (const std::optional<double> ring = focusRingRadius(i)) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(riWithAlpha(style.player, style.focusRingAlpha), style.focusRingWidth * L));
            painter.drawEllipse(tip, *ring, *ring);
            // Without this, the dots after a focused one would be outlined with the ring's pen.
            painter.setPen(Qt::NoPen);
        }
    }
}

// Only the wheel gives nodes, so a web layer adds no second set for the same sectors. Each node is
// a square centred on its sector's middle angle: with the band at 100, nodeReach 10 and scale 2,
// that centre lies 120 from the middle.
QList<PerfSectorNode> PerfRadarPainter::sectorSemantics() const
{
    QList<PerfSectorNode> nodes;
    if (layer != PerfLayer::wheel || stats.isEmpty())
        return nodes;
    const RiPerfWebStyle &style = riPerfWebStyle();
    const QPointF c(geometry.size / 2, geometry.size / 2);
    const double L = labelScale;
    const double side = style.nodeSide * L;
    const double reach = Wheel::kSectorBand * geometry.span() + style.nodeReach * L;
    for (const PerfSpan &span : spans()) {
        const QPointF centre = c + riDirection((span.start + span.end) / 2) * reach;
        QString label = spanTitle(span);
        // Only the label loses its line break; a key made from a group title keeps it, so a lookup
        // by key must include it.
        label.replace(QLatin1Char('\n'), QLatin1Char(' '));
        nodes.append({QStringLiteral("web-sector-") + spanKey(span),
                      QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), label});
    }
    return nodes;
}

// isSharedWith compares the lists' storage, not their contents: it is cheap, but a list rebuilt
// with equal stats counts as changed.
bool PerfRadarPainter::shouldRepaint(const PerfRadarPainter &old) const
{
    const bool resized = scheme == RiWebScheme::allStats && geometry.size != old.geometry.size;
    return resized || !stats.isSharedWith(old.stats) || focusKey != old.focusKey || labelScale != old.labelScale ||
           layer != old.layer || scheme != old.scheme;
}

// Focus is left out on purpose of the result: it moves no sector and changes no name, so a change
// of focus repaints but keeps the nodes.
bool PerfRadarPainter::shouldRebuildSemantics(const PerfRadarPainter &old) const
{
    // The all-stats web's sectors follow the stats themselves.
    const bool statsMoved = scheme == RiWebScheme::allStats && !stats.isSharedWith(old.stats);
    return statsMoved || !groups.isSharedWith(old.groups) || geometry != old.geometry ||
           labelScale != old.labelScale || layer != old.layer || scheme != old.scheme;
}

} // namespace kestrevan
