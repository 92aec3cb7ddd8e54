/*
 * Sets up a frameless area that scrolls sideways only, with its bar always taking up room.
 */
#include "presentation/widgets/custom/scrolling/horizontal_scroller.h"

#include "presentation/widgets/custom/scrolling/table_scroll_bar.h"

#include <QScrollBar>

namespace kestrevan {

HorizontalScroller::HorizontalScroller(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The content keeps the size its owner gave it instead of being fitted to the viewport, so it
    // can overflow.
    setWidgetResizable(false);
    setHorizontalScrollBar(new TableScrollBar(Qt::Horizontal));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

int HorizontalScroller::barHeight() const
{
    return horizontalScrollBar()->height();
}

} // namespace kestrevan
