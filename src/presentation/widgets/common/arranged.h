#pragma once

#include <QEvent>
#include <QWidget>

namespace kestrevan {

// The height `widget` wants at `width`: its height for that width where it has one, else the
// height of its size hint.
inline int preferredHeight(const QWidget *widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// The layout protocol of a widget that places its children itself, built on one function:
// `arrange(width, apply)` returns the height the children take at `width` and, with `apply`,
// puts them there (the width is then the widget's own). From it the widget answers Qt's questions
// (its height for a width, a size hint measured at `preferredWidth()`) and places its children
// again on every resize and whenever a child's hints change. `Base` is QWidget or a subclass.
template <typename Base = QWidget> class Arranged : public Base {
public:
    using Base::Base;

    QSize sizeHint() const override
    {
        const int width = preferredWidth();
        return {width, arrange(width, false)};
    }
    // Shrinks to nothing: the layout around it decides.
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }

protected:
    // The width the size hint is measured at.
    virtual int preferredWidth() const = 0;
    virtual int arrange(int width, bool apply) const = 0;

    void resizeEvent(QResizeEvent *event) override
    {
        Base::resizeEvent(event);
        arrange(this->width(), true);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            // A child's hints changed: ask our own parent for room, then place the children again.
            this->updateGeometry();
            arrange(this->width(), true);
        }
        return Base::event(event);
    }
};

} // namespace kestrevan
