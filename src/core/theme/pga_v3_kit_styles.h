#pragma once

#include "core/theme/color_tokens.h"
#include "core/utils/pga_v3_format.h"

#include <QMarginsF>

// The looks of the analysis views' visual kit (src/presentation/widgets/pga_v3). Lengths are
// logical pixels at zoom 1.
namespace kestrevan {

// The kit's panel: card, info box, benchmark panel and sparkline card.
struct PgaV3SurfaceStyle {
    QRgb fill = tokens::surfaceRaised;
    QRgb border = tokens::divider;
    double radius = 2;
};

// The small box of every hover read-out in the kit.
struct PgaV3TipStyle {
    QRgb fill = tokens::surfaceOverlay;
    QRgb border = tokens::border;
    double radius = 2;
    QMarginsF padding{8, 6, 8, 6};
};

struct PgaV3AtomStyle {
    QRgb win = tokens::positive;
    QRgb loss = tokens::danger;
    QRgb textPrimary = tokens::textStrong;
    QRgb textSecondary = tokens::textBody;
    QRgb textMuted = tokens::textMuted;
    QRgb divider = tokens::divider;
    double radius = 2;
};

struct PgaV3BenchmarkBarStyle {
    QRgb track = tokens::divider;
    // The fill by tone; the flat fill is lighter than the flat badge.
    QRgb fillUp = tokens::positive;
    QRgb fillDown = tokens::danger;
    QRgb fillFlat = tokens::textBody;
    QRgb mark = tokens::textStrong;
    QRgb label = tokens::textBody;
    QRgb caption = tokens::textMuted;
    double radius = 2;

    QRgb fillFor(PgaV3Tone tone) const;
};

struct PgaV3ItemTileStyle {
    QRgb fill = tokens::surfaceOverlay;
    // The blank tile's diagonal: `fill` at the top left to this at the bottom right.
    QRgb gradientEnd = tokens::surfaceRaised;
    QRgb border = tokens::divider;
    QRgb borderHovered = tokens::border;
    QRgb initials = tokens::textStrong;
    QRgb badgeFill = tokens::surfaceOverlay;
    QRgb badgeBorder = tokens::border;
    QRgb name = tokens::textStrong;
    QRgb time = tokens::textBody;
    double radius = 2;

    // The backdrop of our own drawn item picture: a dark shade whose hue follows `seed`.
    static QRgb drawnIconBackdrop(uint seed);
};

struct PgaV3SparklineStyle {
    QRgb series = tokens::accent;
    QRgb benchmark = tokens::textMuted;
    QRgb hoverLine = tokens::border;
    QRgb hoverRing = tokens::textStrong;
    // The area under the line: `series` from this opacity at the top to none at the bottom.
    double areaOpacity = 0.18;
    QRgb axis = tokens::textBody;
    QRgb hoverTime = tokens::textBody;
    QRgb hoverValue = tokens::textStrong;
    QRgb hoverBenchmarkValue = tokens::textBody;
};

// The outcome of a role phase view's verdict.
enum class PhaseTone { up, flat, down };
// How a phase chip judges its figure; `muted` dims the whole chip.
enum class PhaseChipVariant { good, bad, flat, muted };

// The role phase views: phase cards, inset blocks, chips, verdicts and the buyback timeline.
struct PgaV3PhaseStyle {
    QRgb cardFill = tokens::surfaceRaised;
    QRgb border = tokens::divider;
    double radius = 2;
    QRgb textPrimary = tokens::textStrong;
    QRgb textSecondary = tokens::textBody;
    QRgb textMuted = tokens::textMuted;
    QRgb good = tokens::positive;
    QRgb bad = tokens::danger;
    QRgb toneFlat = tokens::border;
    double mutedOpacity = 0.55;
    // The net-worth race's sample lines: the player's and the opponent's.
    QRgb sampleYou = tokens::accent;
    QRgb sampleOpponent = tokens::textMuted;
    // The buyback timeline.
    QRgb track = tokens::divider;
    QRgb buybackUsed = tokens::accent;
    // The halo around a marker on the track: the window's background.
    QRgb markerHalo = tokens::surfacePage;
    // The stat cards and gauges: fills, the faint tracks, the ward bar's ground and dark figures.
    QRgb accent = tokens::accent;
    QRgb gaugeTrack = tokens::divider;
    QRgb barGround = tokens::surfacePage;
    QRgb inkOnAccent = tokens::inkOnAccent;
    QRgb inkOnLight = tokens::inkOnLight;
    // The other side of a comparison bar, and the outline of a name pill.
    QRgb neutralFill = tokens::surfaceOverlay;
    QRgb pillBorder = tokens::border;

    QRgb toneColor(PhaseTone tone) const;
    QRgb chipBorder(PhaseChipVariant variant) const;
    QRgb chipFigure(PhaseChipVariant variant) const;
};

struct PgaV3KitStyle {
    PgaV3SurfaceStyle surface;
    PgaV3TipStyle tip;
    PgaV3AtomStyle atoms;
    PgaV3BenchmarkBarStyle benchmarkBar;
    PgaV3ItemTileStyle itemTile;
    PgaV3SparklineStyle sparkline;
    PgaV3PhaseStyle phase;
};

const PgaV3KitStyle &pgaV3KitStyle();

} // namespace kestrevan
