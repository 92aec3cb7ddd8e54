/*
 * Answers with the width class published by the wrapper above the view, or else classifies the
 * last remembered width.
 */
#include "presentation/widgets/common/responsive_context.h"

#include "presentation/widgets/common/responsive_wrapper.h"

namespace kestrevan {

ResponsiveBreakpoint ResponsiveContext::breakpoint() const
{
    if (const auto published = ResponsiveWrapper::maybeBreakpointOf(m_context))
        return *published;
    return breakpointForWidth(responsive().screenWidth());
}

} // namespace kestrevan
