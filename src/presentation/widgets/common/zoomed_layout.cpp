/*
 * Keeps margins and spacers in step with the UI zoom by giving UiScale::follow functions that
 * compute the pixels from the design lengths.
 */
#include "presentation/widgets/common/zoomed_layout.h"

#include "core/theme/ui_scale.h"

#include <QBoxLayout>
#include <QSpacerItem>

namespace kestrevan {

void setZoomedMargins(QLayout *layout, QMargins designMargins)
{
    UiScale::follow(layout, [layout, designMargins] {
        // Starting from the captured design values, not the margins now set, keeps rounding from
        // adding up over several zoom changes.
        layout->setContentsMargins(zoomedPx(designMargins.left()), zoomedPx(designMargins.top()),
                                   zoomedPx(designMargins.right()), zoomedPx(designMargins.bottom()));
    });
}

void addZoomedSpacing(QBoxLayout *layout, int designPixels)
{
    // The item is the layout's; it lives as long as the layout does.
    auto *spacer = new QSpacerItem(0, 0);
    layout->addSpacerItem(spacer);
    UiScale::follow(layout, [layout, spacer, designPixels] {
        const int pixels = zoomedPx(designPixels);
        const bool horizontal =
            layout->direction() == QBoxLayout::LeftToRight || layout->direction() == QBoxLayout::RightToLeft;
        if (horizontal)
            spacer->changeSize(pixels, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        else
            spacer->changeSize(0, pixels, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // changeSize() does not tell the layout, which would otherwise go on using its cached
        // sizes.
        layout->invalidate();
    });
}

} // namespace kestrevan
