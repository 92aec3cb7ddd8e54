#pragma once

#include <QMargins>

class QBoxLayout;
class QLayout;

namespace kestrevan {

// Layout lengths given at zoom 1 that Qt keeps as whole pixels: they are set at the UI zoom now
// and set again whenever the units change, for as long as the layout lives.

// The layout's contents margins.
void setZoomedMargins(QLayout *layout, QMargins designMargins);
// Fixed room of `designPixels` along the layout's direction, appended like `addSpacing`.
void addZoomedSpacing(QBoxLayout *layout, int designPixels);

} // namespace kestrevan
