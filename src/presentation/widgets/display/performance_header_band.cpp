/*
 * Supplies the fixed texts and reveal key for a start-aligned header without subtitle or leading
 * view.
 */
#include "presentation/widgets/display/performance_header_band.h"

namespace kestrevan {

PerformanceHeaderBand::PerformanceHeaderBand(QWidget *parent)
    : HeaderBand(kHeadline, QString(), kRevealKey, kEyebrow, nullptr, Alignment::Start, parent)
{
}

} // namespace kestrevan
