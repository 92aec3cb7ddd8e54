#pragma once

#include "../motion/motion_test_fixture.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/ui_scale.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QWidget>

namespace kestrevan::test {

// The analysis kit's widgets on the manual clock, with the bundled fonts, at the design size and
// zoom 1; the scaler is put back afterwards.
class PgaV3KitTest : public MotionTest {
protected:
    PgaV3KitTest() : m_layout(UiScale::instance().layoutSize()), m_zoom(UiScale::instance().zoom())
    {
        registerBundledFonts();
        UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.0);
    }
    ~PgaV3KitTest() override { UiScale::instance().apply(m_layout, m_zoom); }

    // Sizes `widget` to its height at `width` and shows it, so its children are placed.
    static void layOut(QWidget &widget, int width)
    {
        widget.resize(width, widget.heightForWidth(width));
        widget.show();
    }

    static void enter(QWidget &widget, QPointF at = QPointF(4, 4))
    {
        QEnterEvent event(at, at, at);
        QCoreApplication::sendEvent(&widget, &event);
    }
    static void leave(QWidget &widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &event);
    }

private:
    QSizeF m_layout;
    double m_zoom;
};

} // namespace kestrevan::test
