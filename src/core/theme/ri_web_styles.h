#pragma once

#include <QRgb>
#include <QString>

namespace kestrevan {

// The looks of the role-insights webs: the performance web's wheel, labels and player line, and
// the breathing centre core. Sizes are in units of the web's label scale or of the core's unit.
struct RiPerfWebStyle {
    // Sector hues by group title; any other title keeps the group's own colour.
    QRgb heroImpact = 0;
    QRgb survival = 0;
    QRgb supportContribution = 0;
    QRgb economy = 0;
    QRgb objectiveImpact = 0;
    QRgb mapPresence = 0;
    QRgb laneImpact = 0;
    QRgb noGroup = 0; // a stat that no group holds
    QRgb otherStats = 0; // the all-stats web's sector of stats without a category of their own

    // Axis label tones.
    QRgb placeholder = 0; // also a placeholder's dot
    QRgb strength = 0;
    QRgb areaToImprove = 0;
    QRgb inconsistent = 0;
    QRgb focusedLabel = 0;
    QRgb unjudgedLabel = 0; // the all-stats web's label of a stat without a verdict

    QRgb gridLine = 0;      // spokes and score rings
    QRgb benchmarkRing = 0; // the dashed fifth ring
    QRgb separator = 0;     // the page colour, cutting gaps between sectors
    QRgb player = 0;        // the player's web and dots

    double sectorFillAlpha = 0.07;
    double dimmedAlpha = 0.35;
    double allStatsDimmedAlpha = 0.3;
    double playerFillAlpha = 0.1;
    double playerGlowAlpha = 0.8;
    double focusRingAlpha = 0.8;
    double playerStroke = 2.2;  // × label scale
    double playerGlowBlurRadius = 8;
    double bandWidth = 5;       // × label scale
    double dotRadius = 3.2;     // × label scale
    double focusedDotGrowth = 1.4;
    double focusRingGap = 3.5;  // × label scale
    double focusRingWidth = 1.5; // × label scale
    double sectorNameSize = 12; // × label scale
    double sectorNameTracking = 0.18;
    double nodeSide = 28;       // an accessibility node's square, × label scale
    double nodeReach = 11;      // its centre beyond the band, × label scale
};

const RiPerfWebStyle &riPerfWebStyle();

struct RiWebCoreStyle {
    QRgb hubOutline = 0;
    QRgb discFrom = 0; // the disc gradient's light end is discTint of the way to discTowards
    QRgb discTowards = 0;
    double discTint = 0.08;
    QRgb discTo = 0;
    QRgb glow = 0; // outer and inner glow, ring, halo and the mark's glow
    QRgb markShadow = 0;
    QRgb markTop = 0;
    QRgb markBottom = 0;
    double markTopStop = 0.3;
    double outerGlowAlpha = 0.5; // × breath
    double innerGlowAlpha = 0.9; // × glow
    double haloAlpha = 0.7;      // × breath
    double markGlowAlpha = 0.9;
    QString markAsset;
};

const RiWebCoreStyle &riWebCoreStyle();

// The all-stats view's side column and focus dock.
struct RiAllStatsStyle {
    QRgb figure = 0;      // counts, shares and the score
    QRgb word = 0;        // words beside a figure
    QRgb muted = 0;       // the score's scale, the category, a placeholder's chip bar, solid ticks
    QRgb good = 0;        // strengths, strong shares, standout ticks
    QRgb neutralShare = 0;
    QRgb bad = 0;         // areas to improve, problem shares, critical ticks
    QRgb swing = 0;       // inconsistent stats, opportunity ticks
    QRgb judgedRail = 0;  // a judged stat's chip bar without a verdict
    QRgb popupFill = 0;
    QRgb popupBorder = 0;
};

const RiAllStatsStyle &riAllStatsStyle();

} // namespace kestrevan
