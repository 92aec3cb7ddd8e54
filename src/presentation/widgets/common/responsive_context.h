#pragma once

#include "core/utils/responsive_util.h"

#include <optional>

class QWidget;

namespace kestrevan {

// A view's width class: from the nearest ResponsiveWrapper above it, else from the size
// ResponsiveUtil last remembered.
class ResponsiveContext {
public:
    explicit ResponsiveContext(const QWidget *context) : m_context(context) {}

    ResponsiveBreakpoint breakpoint() const;
    bool isMobile() const { return breakpoint() == ResponsiveBreakpoint::Mobile; }
    bool isTablet() const { return breakpoint() == ResponsiveBreakpoint::Tablet; }
    bool isDesktop() const { return breakpoint() >= ResponsiveBreakpoint::Desktop; }
    bool isLargeDesktop() const { return breakpoint() >= ResponsiveBreakpoint::LargeDesktop; }

    // A value by class. A missing larger class falls back to the next smaller one given
    // (fourK -> largeDesktop -> desktop); a missing smaller class to the next larger one
    // (mobile -> tablet -> desktop).
    template <class T>
    T responsiveValue(const T &desktop, std::optional<T> tablet = std::nullopt, std::optional<T> mobile = std::nullopt,
                      std::optional<T> largeDesktop = std::nullopt, std::optional<T> fourK = std::nullopt) const
    {
        switch (breakpoint()) {
        case ResponsiveBreakpoint::FourK:
            return fourK.value_or(largeDesktop.value_or(desktop));
        case ResponsiveBreakpoint::LargeDesktop:
            return largeDesktop.value_or(desktop);
        case ResponsiveBreakpoint::Desktop:
            return desktop;
        case ResponsiveBreakpoint::Tablet:
            return tablet.value_or(desktop);
        case ResponsiveBreakpoint::Mobile:
            return mobile.value_or(tablet.value_or(desktop));
        }
        return desktop;
    }

private:
    const QWidget *m_context;
};

} // namespace kestrevan
