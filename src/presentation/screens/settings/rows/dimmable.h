#pragma once

#include "presentation/widgets/custom/pressable_widget.h"

#include <type_traits>

namespace kestrevan {

// A pressable that stays clickable while it looks inactive: the settings rows answer a tap on an
// inactive control with a line saying why, so the control cannot simply be disabled.
template <class Base>
class Dimmable : public Base {
    static_assert(std::is_base_of_v<PressableWidget, Base>);

public:
    using Base::Base;

    static constexpr double kDimmedOpacity = 0.45;

    void setDimmed(bool dimmed)
    {
        if (dimmed == m_dimmed)
            return;
        m_dimmed = dimmed;
        this->update();
    }
    bool isDimmed() const { return m_dimmed; }

protected:
    double paintOpacity() const override { return m_dimmed ? kDimmedOpacity : Base::paintOpacity(); }

private:
    bool m_dimmed = false;
};

} // namespace kestrevan
