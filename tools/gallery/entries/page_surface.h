#pragma once

#include "core/theme/color_tokens.h"

#include <QPainter>
#include <QWidget>

namespace kestrevan::gallery {

// A gallery page painted in the app's page colour, as the window behind a screen is.
class PageSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(tokens::surfacePage));
    }
};

} // namespace kestrevan::gallery
