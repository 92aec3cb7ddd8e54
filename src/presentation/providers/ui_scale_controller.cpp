/*
 * Holds the current zoom and the user's choice, and keeps both on the steps of UiScaleSetting.
 * User actions go through choose or reset, which update the choice, announce a changed value and
 * then persist, while load skips the last step.
 */
#include "presentation/providers/ui_scale_controller.h"

#include "core/di/process_instance.h"
#include "presentation/providers/ui_scale_setting.h"

#include <cmath>

namespace kestrevan {

UiScaleController &UiScaleController::instance()
{
    return ProcessInstance<UiScaleController>::get();
}

void UiScaleController::load(std::optional<double> stored)
{
    if (stored && std::isfinite(*stored) && *stored > 0)
        m_userChoice = UiScaleSetting::snap(*stored);
    else
        m_userChoice.reset();
    setValue(m_userChoice.value_or(defaultZoom()));
}

void UiScaleController::choose(double value)
{
    const double snapped = UiScaleSetting::snap(value);
    // Set before the signal, so a listener that asks for userChoice sees the new one.
    m_userChoice = snapped;
    setValue(snapped);
    persist(snapped);
}

void UiScaleController::increase()
{
    choose(UiScaleSetting::larger(m_value));
}

void UiScaleController::decrease()
{
    choose(UiScaleSetting::smaller(m_value));
}

void UiScaleController::reset()
{
    m_userChoice.reset();
    setValue(defaultZoom());
    persist(std::nullopt);
}

void UiScaleController::setValue(double value)
{
    // Exact comparison works because both sides come from the same fixed step values.
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}

void UiScaleController::persist(std::optional<double> value)
{
    if (!m_persist)
        return;
    try {
        m_persist(value);
    } catch (...) {
        // The store has reported its own failure; the zoom still holds for this run.
    }
}

} // namespace kestrevan
