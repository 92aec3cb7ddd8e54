#pragma once

#include "core/theme/ui_scale.h"

namespace kestrevan {

// The spacing scale and named component sizes: design values times a unit of the scaler, read
// at the moment of the call so a view picks up a new window size on its next layout.
// `inputHeightSm`, `buttonHeightLg`, `paddingProfileEditDialog` and `appBarHeight` are heights
// measured in width units on purpose: they must not change when only the window height does.
class AppDimensions {
public:
    AppDimensions() = delete;

    static double space2xs() { return UiScale::instance().scaleWidth(2); }
    static double spaceXs() { return UiScale::instance().scaleWidth(4); }
    static double spaceSm() { return UiScale::instance().scaleWidth(8); }
    static double paddingSm() { return UiScale::instance().scaleWidth(8); }
    static double paddingSmR() { return UiScale::instance().scaleWidth(10); }
    static double featureCardTitlePaddingHorizontal() { return UiScale::instance().scaleWidth(10); }
    static double spaceSmR() { return UiScale::instance().scaleWidth(11); }
    static double spaceMd() { return UiScale::instance().scaleWidth(12); }
    static double paddingMd() { return UiScale::instance().scaleWidth(12); }
    static double spaceLg() { return UiScale::instance().scaleWidth(16); }
    static double paddingLg() { return UiScale::instance().scaleWidth(16); }
    static double paddingLgR() { return UiScale::instance().scaleWidth(20); }
    static double spaceXl() { return UiScale::instance().scaleWidth(24); }
    static double paddingXl() { return UiScale::instance().scaleWidth(24); }
    static double featureCardGap() { return UiScale::instance().scaleWidth(24); }
    static double space2xl() { return UiScale::instance().scaleWidth(32); }
    static double padding2xl() { return UiScale::instance().scaleWidth(32); }
    static double space4xlR() { return UiScale::instance().scaleWidth(55); }
    static double space6xl() { return UiScale::instance().scaleWidth(128); }
    static double height2xs() { return UiScale::instance().scaleHeight(2); }
    static double heightXs() { return UiScale::instance().scaleHeight(4); }
    static double heightSm() { return UiScale::instance().scaleHeight(8); }
    static double paddingHeightSm() { return UiScale::instance().scaleHeight(8); }
    static double heightMd() { return UiScale::instance().scaleHeight(12); }
    static double heightLg() { return UiScale::instance().scaleHeight(16); }
    static double paddingHeightLg() { return UiScale::instance().scaleHeight(16); }
    static double paddingHeightLgR() { return UiScale::instance().scaleHeight(20); }
    static double heightXl() { return UiScale::instance().scaleHeight(24); }
    static double paddingHeightXl() { return UiScale::instance().scaleHeight(24); }
    static double logoAppbarHeight() { return UiScale::instance().scaleHeight(24); }
    static double height28() { return UiScale::instance().scaleHeight(28); }
    static double height2xl() { return UiScale::instance().scaleHeight(32); }
    static double emptyStateFeatureCardSpacing() { return UiScale::instance().scaleHeight(32); }
    static double profileSectionGap() { return UiScale::instance().scaleHeight(42); }
    static double height3xl() { return UiScale::instance().scaleHeight(48); }
    static double paddingHeight3xl() { return UiScale::instance().scaleHeight(48); }
    static double paddingHeight5xl() { return UiScale::instance().scaleHeight(96); }
    static double height7xl() { return UiScale::instance().scaleHeight(160); }
    static double tableIconWidth() { return UiScale::instance().scaleWidth(14); }
    static double tableIconHeight() { return UiScale::instance().scaleHeight(14); }
    static double iconDropdownWidth() { return UiScale::instance().scaleWidth(18); }
    static double iconDropdownHeight() { return UiScale::instance().scaleHeight(18); }
    static double inputHeightSm() { return UiScale::instance().scaleWidth(40); }
    static double buttonHeightLg() { return UiScale::instance().scaleWidth(52); }
    static double paddingProfileEditDialog() { return UiScale::instance().scaleWidth(60); }
    static double appBarHeight() { return UiScale::instance().scaleWidth(64); }
    static double paddingAppBar() { return UiScale::instance().scaleWidth(120); }
    static double sessionSummaryImageDimension() { return UiScale::instance().scaleWidth(140); }
    static double heroDialogAvatarSize() { return UiScale::instance().scaleHeight(282); }
    static double loginContentWidthDesktop() { return UiScale::instance().scaleWidth(305); }
    static double loginContentWidthMobile() { return UiScale::instance().scaleWidth(400); }
    static double loginInnerContainerWidthDesktop() { return UiScale::instance().scaleWidth(437); }
    static double emptyStateDescriptionWidth() { return UiScale::instance().scaleWidth(500); }
    static double loginContainerHeight() { return UiScale::instance().scaleHeight(503); }
    static double loginInnerContainerWidthMobile() { return UiScale::instance().scaleWidth(550); }
    static double loginContainerWidthDesktop() { return UiScale::instance().scaleWidth(600); }
    static double loginContainerWidthMobile() { return UiScale::instance().scaleWidth(750); }
    static double fontMd() { return UiScale::instance().scaleText(13); }
    static double fontLg() { return UiScale::instance().scaleText(17); }
    static double font2xl() { return UiScale::instance().scaleText(23); }
    static double radiusMd() { return UiScale::instance().scaleRadius(8); }
    static double radius10() { return UiScale::instance().scaleRadius(10); }
};

} // namespace kestrevan
