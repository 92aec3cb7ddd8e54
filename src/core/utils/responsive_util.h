#pragma once

#include <QSizeF>
#include <QString>

namespace kestrevan {

// Width classes of the view tree, smallest first (the order serves "at least" comparisons).
enum class ResponsiveBreakpoint {
    Mobile,       // w < 600
    Tablet,       // 600 <= w < 1200
    Desktop,      // 1200 <= w < 1600
    LargeDesktop, // 1600 <= w < 3840
    FourK,        // w >= 3840
};

QString responsiveBreakpointName(ResponsiveBreakpoint breakpoint);

// Tested from the top; a width that passes no test (NaN included) is Mobile.
ResponsiveBreakpoint breakpointForWidth(double width);

// The most recent layout size handed to it (initially the main window's 1440 x 900), for code
// that has no view to ask. Only the UI thread uses it.
class ResponsiveUtil {
public:
    static constexpr double kInitialWidth = 1440;
    static constexpr double kInitialHeight = 900;

    // Remembers the maximum width and height of a layout pass.
    void init(QSizeF maxSize) { m_size = maxSize; }

    double screenWidth() const { return m_size.width(); }
    double screenHeight() const { return m_size.height(); }
    bool isMobile() const { return screenWidth() < 600; }
    bool isTablet() const { return screenWidth() >= 600 && screenWidth() < 1200; }
    bool isDesktop() const { return screenWidth() >= 1200; }
    bool isLargeDesktop() const { return screenWidth() >= 1600; }

    template <class T>
    T value(const T &desktop, const T &mobile, const T &tablet) const
    {
        if (isDesktop())
            return desktop;
        if (isTablet())
            return tablet;
        return mobile;
    }

private:
    QSizeF m_size{kInitialWidth, kInitialHeight};
};

// The process-wide holder.
ResponsiveUtil &responsive();

} // namespace kestrevan
