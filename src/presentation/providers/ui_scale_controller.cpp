#include "presentation/providers/ui_scale_controller.h"

#include "core/di/process_instance.h"

#include <cmath>

namespace kestrevan {

UiScaleController &UiScaleController::instance()
{
    return ProcessInstance<UiScaleController>::get();
}

std::optional<double> UiScaleController::valid(std::optional<double> value)
{
    if (value && std::isfinite(*value) && *value > 0)
        return value;
    return std::nullopt;
}

void UiScaleController::load(std::optional<double> stored)
{
    m_userChoice = valid(stored);
    emit changed();
}

void UiScaleController::choose(std::optional<double> value)
{
    m_userChoice = valid(value);
    emit changed();
    try {
        if (m_persist)
            m_persist(m_userChoice);
    } catch (...) {
    }
}

} // namespace kestrevan
