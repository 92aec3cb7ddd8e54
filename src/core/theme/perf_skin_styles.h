#pragma once

#include <QRgb>

namespace kestrevan {

// The profile skin's tones, in index order: plain counts, wins and good results, losses and bad
// results, caution, the accent.
enum class PerfTone { neutral, radiant, dire, warn, signal };

// The colour of borders and bars in a tone.
QRgb perfToneColor(PerfTone tone);
// The colour of text drawn in a tone: the tone colour, except slate for the faint neutral line.
QRgb perfToneText(PerfTone tone);

// The looks of the profile skin's meter and lines, in fixed logical pixels.
struct PerfSkinStyle {
    QRgb track = 0;    // the meter's empty part
    QRgb tick = 0;     // the meter's tick marks
    QRgb hairline = 0; // hairlines between parts of a panel
};

const PerfSkinStyle &perfSkinStyle();

} // namespace kestrevan
