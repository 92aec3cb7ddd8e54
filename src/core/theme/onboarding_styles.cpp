#include "core/theme/onboarding_styles.h"

#include "core/theme/argb.h"
#include "core/theme/color_tokens.h"

namespace kestrevan {

const SignInPanelStyle &signInPanelStyle()
{
    static const SignInPanelStyle style{
        .fill = tokens::surfacePanel,
        .border = tokens::border,
        .background = tokens::surfacePage,
    };
    return style;
}

const SignInToastStyle &signInToastStyle()
{
    static const SignInToastStyle style{
        .fill = tokens::indicator,
        .text = tokens::inkOnLight,
    };
    return style;
}

const SignInWordmarkStyle &signInWordmarkStyle()
{
    static const SignInWordmarkStyle style{.color = tokens::accentSoft};
    return style;
}

const LicenseScreenStyle &licenseScreenStyle()
{
    static const LicenseScreenStyle style{
        .background = tokens::surfacePage,
        .mark = tokens::accent,
        .error = tokens::danger,
    };
    return style;
}

const GsiSetupStyle &gsiSetupStyle()
{
    static const GsiSetupStyle style{
        .background = tokens::surfacePage,
        .note = tokens::caution,
        .noteFill = argb::withOpacity(tokens::caution, 0.06),
        .permissionIcon = tokens::accent,
        .notFoundIcon = tokens::danger,
        .wrongFolderIcon = tokens::caution,
        .connectedIcon = tokens::positive,
    };
    return style;
}

const ConsentRowStyle &consentRowStyle()
{
    static const ConsentRowStyle style{
        .rule = tokens::divider,
        .box = tokens::surfaceRaised,
        .boxBorder = tokens::border,
        .boxBorderFocused = tokens::accent,
        .checkedBox = tokens::accent,
        .tick = tokens::inkOnAccent,
        .text = tokens::textStrong,
        .link = tokens::accent,
    };
    return style;
}

} // namespace kestrevan
