#pragma once

#include <QScrollArea>

namespace kestrevan {

// A horizontal scroller for content laid out wider than the room it gets: the tables' thin bar,
// always shown, and no vertical scrolling. The owner sizes the content.
class HorizontalScroller final : public QScrollArea {
    Q_OBJECT

public:
    explicit HorizontalScroller(QWidget *parent = nullptr);

    // The bar's thickness, to add under the content.
    int barHeight() const;
};

} // namespace kestrevan
