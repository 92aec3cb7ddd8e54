/*
 * Lays out a titled switch and keeps its state in the SettingsSwitch itself, with no second copy
 * here. A user's toggle arrives as a request, is applied to the switch and then passed to the
 * callback.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_delivery_toggle.h"

#include "core/theme/app_text_styles.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/widget/settings_switch.h"

#include <QHBoxLayout>

namespace kestrevan {

CalloutDeliveryToggle::CalloutDeliveryToggle(const QString &title, const QString &subtitle, bool value,
                                             std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    m_texts = new CalloutTitleBlock(title, &AppTextStyles::control, subtitle, this);
    m_switch = new SettingsSwitch(value, this);
    m_switch->setAccessibleName(title);
    connect(m_switch, &SettingsSwitch::toggleRequested, this, [this](bool on) {
        // The switch is set before the callback runs, so value() already gives the new state
        // there.
        m_switch->setOn(on);
        if (m_onChanged)
            m_onChanged(on);
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSwitchGap);
    row->addWidget(m_texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
}

bool CalloutDeliveryToggle::value() const
{
    return m_switch->isOn();
}

// Sets the switch without calling m_onChanged itself.
void CalloutDeliveryToggle::setValue(bool value)
{
    m_switch->setOn(value);
}

} // namespace kestrevan
