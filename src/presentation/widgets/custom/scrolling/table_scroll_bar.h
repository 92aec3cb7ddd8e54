#pragma once

#include <QScrollBar>

namespace kestrevan {

// The tables' scroll bar: a thin rounded thumb on a clear track, 12 px thick at zoom 1. It keeps
// Qt's scroll bar behaviour (dragging, paging, wheel) and only paints differently.
class TableScrollBar final : public QScrollBar {
    Q_OBJECT

public:
    explicit TableScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Where the thumb is drawn, in the bar's coordinates.
    QRect thumbRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevan
