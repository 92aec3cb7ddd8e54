#pragma once

#include "core/theme/color_tokens.h"

#include <QPainter>
#include <QWidget>

#include <functional>
#include <utility>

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

// A page that opens something over itself (a dialog, a sheet) the first time it is shown.
class OpenOnShowPage final : public PageSurface {
public:
    explicit OpenOnShowPage(std::function<void(QWidget *)> open) : m_open(std::move(open)) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        PageSurface::showEvent(event);
        if (!std::exchange(m_opened, true))
            m_open(this);
    }

private:
    std::function<void(QWidget *)> m_open;
    bool m_opened = false;
};

} // namespace kestrevan::gallery
