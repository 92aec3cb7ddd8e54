#pragma once

#include "core/theme/text_style.h"

#include <QWidget>

namespace kestrevan::gallery {

// A gallery page of theme tokens: it feeds its size to the scaler as the shell does with the main
// window, fills the page colour and leaves the rest to `paintPage`.
class ThemePage : public QWidget {
public:
    explicit ThemePage(QWidget *parent = nullptr);

protected:
    virtual void paintPage(QPainter &painter) = 0;

    // Draws one line of `text` with its top-left at `topLeft`; returns the line's height.
    static double text(QPainter &painter, QPointF topLeft, const QString &text, const TextStyle &style);
    // The page heading and the units in force, at the top of every page.
    static double heading(QPainter &painter, const QString &title);

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevan::gallery
