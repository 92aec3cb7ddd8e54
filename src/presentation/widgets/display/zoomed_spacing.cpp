/*
 * Inserts fixed spacers into box layouts and remembers each one with its design size. When the UI
 * scale reports new units, apply computes all sizes again from those design values, so rounding
 * errors do not add up.
 */
#include "presentation/widgets/display/zoomed_spacing.h"

#include "core/theme/ui_scale.h"

#include <QBoxLayout>
#include <QSpacerItem>

#include <cmath>

namespace kestrevan {

ZoomedSpacing::ZoomedSpacing(QObject *owner) : QObject(owner)
{
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, &ZoomedSpacing::apply);
}

int ZoomedSpacing::pixels(double design, Unit unit)
{
    const UiScale &scale = UiScale::instance();
    double value = design * scale.zoom();
    if (unit == Unit::Width)
        value = scale.scaleWidth(design);
    else if (unit == Unit::Height)
        value = scale.scaleHeight(design);
    // Rounds to the nearest pixel, halves away from zero: 10 at zoom 1.25 is 12.5 and becomes 13.
    return static_cast<int>(std::lround(value));
}

void ZoomedSpacing::add(QBoxLayout *layout, double design, Unit unit)
{
    const bool vertical = layout->direction() == QBoxLayout::TopToBottom || layout->direction() == QBoxLayout::BottomToTop;
    const int size = pixels(design, unit);
    auto *item = vertical ? new QSpacerItem(0, size, QSizePolicy::Minimum, QSizePolicy::Fixed)
                          : new QSpacerItem(size, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addItem(item);
    // The layout owns the spacer; these are plain pointers, so both must stay alive as long as
    // apply can run.
    m_gaps.append({layout, item, design, unit, vertical});
}

void ZoomedSpacing::apply()
{
    for (const Gap &gap : std::as_const(m_gaps)) {
        const int size = pixels(gap.design, gap.unit);
        if (gap.vertical)
            gap.item->changeSize(0, size, QSizePolicy::Minimum, QSizePolicy::Fixed);
        else
            gap.item->changeSize(size, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        // changeSize alone does not tell the layout, which would keep its cached sizes.
        gap.layout->invalidate();
    }
}

} // namespace kestrevan
