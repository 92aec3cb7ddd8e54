#pragma once

#include "core/theme/color_tokens.h"

// The looks of the Debrief tab of the analysis screen. Lengths are logical pixels at zoom 1.
namespace kestrevan {

// The three judgements the Debrief colours: good, middling, bad.
enum class PgaDebriefTone { good, caution, bad };

struct PgaDebriefStyle {
    QRgb page = tokens::surfacePage;
    // The dark block under the hero panel and the phase takes.
    QRgb block = tokens::surfaceRaised;
    QRgb blockBorder = tokens::divider;
    QRgb divider = tokens::divider;
    QRgb good = tokens::positive;
    QRgb caution = tokens::caution;
    QRgb bad = tokens::danger;
    QRgb textPrimary = tokens::textStrong;
    QRgb textSecondary = tokens::textBody;
    QRgb textMuted = tokens::textMuted;
    // The match facts: chip fill, its hover, the copy icon.
    QRgb chipFill = tokens::surfaceOverlay;
    QRgb chipHover = tokens::surfaceSunken;
    QRgb chipBorder = tokens::divider;
    // The portrait's placeholder gradient, top left to bottom right.
    QRgb portraitFrom = tokens::surfaceOverlay;
    QRgb portraitTo = tokens::surfaceSunken;
    QRgb portraitBorder = tokens::border;
    QRgb portraitInitials = tokens::textStrong;
    // The radial score's track and the timeline's faint marks.
    QRgb ringTrack = tokens::divider;
    QRgb timelineMark = tokens::border;
    QRgb timelineBox = tokens::surfaceSunken;

    QRgb toneColor(PgaDebriefTone tone) const;
};

const PgaDebriefStyle &pgaDebriefStyle();

} // namespace kestrevan
