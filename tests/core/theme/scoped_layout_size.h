#pragma once

#include "core/theme/ui_scale.h"

namespace kestrevan::test {

// Sets the scaler's layout size for one test and puts the previous one back.
class ScopedLayoutSize {
public:
    explicit ScopedLayoutSize(QSizeF size) : m_previous(UiScale::instance().layoutSize())
    {
        UiScale::instance().setLayoutSize(size);
    }
    ~ScopedLayoutSize() { UiScale::instance().setLayoutSize(m_previous); }
    ScopedLayoutSize(const ScopedLayoutSize &) = delete;
    ScopedLayoutSize &operator=(const ScopedLayoutSize &) = delete;

private:
    QSizeF m_previous;
};

} // namespace kestrevan::test
