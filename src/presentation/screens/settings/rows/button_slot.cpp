/*
 * Holds one button in a layout without margins; replace() hides the old button and defers its
 * deletion, so a swap made from that button's own press handler can finish.
 */
#include "presentation/screens/settings/rows/button_slot.h"

#include "presentation/widgets/custom/custom_button.h"

#include <QHBoxLayout>

namespace kestrevan {

ButtonSlot::ButtonSlot(QWidget *parent) : QWidget(parent)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
}

void ButtonSlot::replace(CustomButton *button)
{
    if (m_button) {
        layout()->removeWidget(m_button);
        m_button->hide();
        m_button->deleteLater();
    }
    m_button = button;
    layout()->addWidget(button);
    updateGeometry();
}

} // namespace kestrevan
