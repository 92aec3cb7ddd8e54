#include "core/utils/responsive_util.h"

namespace kestrevan {

QString responsiveBreakpointName(ResponsiveBreakpoint breakpoint)
{
    switch (breakpoint) {
    case ResponsiveBreakpoint::Mobile: return QStringLiteral("mobile");
    case ResponsiveBreakpoint::Tablet: return QStringLiteral("tablet");
    case ResponsiveBreakpoint::Desktop: return QStringLiteral("desktop");
    case ResponsiveBreakpoint::LargeDesktop: return QStringLiteral("largeDesktop");
    case ResponsiveBreakpoint::FourK: return QStringLiteral("fourK");
    }
    return QString();
}

ResponsiveBreakpoint breakpointForWidth(double width)
{
    if (width >= 3840)
        return ResponsiveBreakpoint::FourK;
    if (width >= 1600)
        return ResponsiveBreakpoint::LargeDesktop;
    if (width >= 1200)
        return ResponsiveBreakpoint::Desktop;
    if (width >= 600)
        return ResponsiveBreakpoint::Tablet;
    return ResponsiveBreakpoint::Mobile;
}

ResponsiveUtil &responsive()
{
    static ResponsiveUtil instance;
    return instance;
}

} // namespace kestrevan
