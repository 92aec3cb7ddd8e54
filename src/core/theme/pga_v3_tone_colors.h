#pragma once

#include "core/utils/pga_v3_format.h"

#include <QRgb>

namespace kestrevan {

// The colour an analysis view gives a tone: good green, bad red, neutral slate.
QRgb toneColor(PgaV3Tone tone);
// The tone's colour at 10 % over the card fill, opaque: a change badge's background that tints
// without hiding the badge's text.
QRgb deltaBgColor(PgaV3Tone tone);

} // namespace kestrevan
