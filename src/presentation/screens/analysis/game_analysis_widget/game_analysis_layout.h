#pragma once

#include "core/theme/ui_scale.h"

#include <QBoxLayout>

#include <cmath>

// Small layout helpers of the match-history tab's views, whose gaps are screen-scaler units.
namespace kestrevan::game_analysis_layout {

// Whole pixels of `units` width or height units.
inline int widthPx(double units)
{
    return int(std::lround(UiScale::instance().scaleWidth(units)));
}

inline int heightPx(double units)
{
    return int(std::lround(UiScale::instance().scaleHeight(units)));
}

// `layout` with no margins and no spacing: every gap is placed by hand.
inline QBoxLayout *bare(QBoxLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace kestrevan::game_analysis_layout
