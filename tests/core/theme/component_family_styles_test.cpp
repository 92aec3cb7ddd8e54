/*
 * Pins colour arithmetic and the colours that the style families hand to widgets. Both tests work
 * the same way: a local table pairs a label with an actual and an expected QRgb, and one loop
 * compares them. The actual values are computed while the table is built, before the comparison
 * starts, and the label is what identifies a failing row. Nothing is painted, so a pass here says
 * that a style holds the right colour, not that a widget uses it.
 */
#include "core/theme/argb.h"
#include "core/theme/display_styles.h"
#include "core/theme/goal_styles.h"
#include "core/theme/locked_cta_style.h"
#include "core/theme/onboarding_styles.h"
#include "core/theme/shell_styles.h"
#include "core/theme/status_styles.h"
#include "core/theme/tour_styles.h"

#include <gtest/gtest.h>

using namespace kestrevan;

// The two opacity helpers differ in what they start from: withOpacity() discards the alpha already
// in the colour, while scaleOpacity() multiplies it. Swapping them goes unnoticed on opaque
// colours, which is why translucent inputs such as 0x14FFFFFF and 0x8C3D8BFF are in the table.
TEST(Argb, OpacityIsClampedAndRounded)
{
    struct Case {
        const char *name;
        // QRgb is laid out as 0xAARRGGBB, so the first two hex digits are the alpha.
        QRgb actual;
        QRgb expected;
    };
    // Worked rows: 0.54 × 255 = 137.7 rounds to 138, which is 0x8A. Scaling 0x8C, or 140, by 0.5
    // gives 70, or 0x46, and by 3 gives 420, which stops at 255. An opacity of 1.5 would be 382,
    // more than eight bits hold, so it has to be clamped before it is shifted into place. For the
    // lerp at 2.0, red runs from 16 to 240 and would reach 16 + 2 × 224 = 464, so it ends at 255;
    // at -1.0 it would be -208 and ends at 0.
    const Case cases[] = {
        {"set, rounded to the nearest step", argb::withOpacity(0xFF3D8BFF, 0.54), 0x8A3D8BFF},
        {"replaces the alpha, keeps the channels", argb::withOpacity(0x14FFFFFF, 1.0), 0xFFFFFFFF},
        {"below 0 is clear", argb::withOpacity(0xFF3D8BFF, -0.5), 0x003D8BFF},
        {"above 1 is opaque, the alpha does not spill", argb::withOpacity(0x003D8BFF, 1.5), 0xFF3D8BFF},
        {"scaled from a translucent colour", argb::scaleOpacity(0x8C3D8BFF, 0.5), 0x463D8BFF},
        {"scaled by more than 1 stops at opaque", argb::scaleOpacity(0x8C3D8BFF, 3.0), 0xFF3D8BFF},
        {"lerp halfway", argb::lerpColor(0xFF000000, 0x00FFFFFF, 0.5), 0x80808080},
        {"lerp past the end clamps each channel", argb::lerpColor(0xFF102030, 0xFFF0E0D0, 2.0), 0xFFFFFFFF},
        {"lerp before the start clamps each channel", argb::lerpColor(0xFF102030, 0xFFF0E0D0, -1.0),
         0xFF000000},
    };
    // EXPECT_EQ lets the loop go on, so one run lists every wrong row instead of only the first.
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// The widgets painted these colours before their looks moved into the family styles; a style
// that reads the wrong token repaints a widget.
TEST(ComponentFamilyStyles, KeepTheColoursTheirWidgetsPaint)
{
    // The same three columns as in the opacity test, but here the actual colour is read from a
    // style.
    struct Case {
        const char *name;
        QRgb actual;
        QRgb expected;
    };
    // The expected colours are written out as literals instead of being taken from shared tokens,
    // so a changed token shows up here as well as a style that reads the wrong one. A deliberate
    // colour change therefore needs its row updated too. Where a label gives a percentage, the
    // alpha is that share of 255, rounded: 60 % is 153 or 0x99, 6 % is 15 or 0x0F, 70 % is 179 or
    // 0xB3, 12 % is 31 or 0x1F. The goal tag fill of 0x00000000 is fully transparent, not black.
    const Case cases[] = {
        {"mark", kestrevanMarkStyle().accent, 0xFF3D8BFF},
        {"mark glow", kestrevanMarkStyle().glow, 0x8C3D8BFF},
        {"score gain", scoreDeltaTagStyle().positive, 0xFF44D37A},
        {"score loss", scoreDeltaTagStyle().negative, 0xFFFF4D4D},
        {"score base", scoreDeltaTagStyle().base, 0xFF0A111B},
        {"score brand", scoreDeltaTagStyle().brand, 0xFFC5DCFF},
        {"header eyebrow", headerBandStyle().eyebrow, 0xFF7088A8},
        {"portrait placeholder", heroPortraitStyle().placeholderFill, 0xFF1E293B},
        {"portrait placeholder icon", heroPortraitStyle().placeholderIcon, 0xFF94A3B8},

        {"error icon", appErrorStyle().icon, 0xFFFF4D4D},
        {"error message", appErrorStyle().message, 0xFF7088A8},
        {"empty state mark", emptyStateStyle().mark, 0xFF7088A8},
        {"start-up line", startupStatusLineStyle().text, 0xFF8FA6C4},
        {"download title", downloadProgressStyle().title, 0xFFFFFFFF},
        {"download label: white at 54 %", downloadProgressStyle().label, 0x8AFFFFFF},

        {"tour card", tourStyle().card, 0xFF0A111B},
        {"tour accent", tourStyle().accent, 0xFF3D8BFF},
        {"tour backdrop: black at 60 %", tourStyle().backdrop, 0x99000000},

        {"sign-in panel", signInPanelStyle().fill, 0xFF070D16},
        {"sign-in panel border", signInPanelStyle().border, 0x29FFFFFF},
        {"sign-in page", signInPanelStyle().background, 0xFF04080E},
        {"toast", signInToastStyle().fill, 0xFFFFFFFF},
        {"toast text", signInToastStyle().text, 0xFF04080E},
        {"sign-in wordmark", signInWordmarkStyle().color, 0xFF96B5FA},
        {"licence page", licenseScreenStyle().background, 0xFF04080E},
        {"licence mark", licenseScreenStyle().mark, 0xFF3D8BFF},
        {"licence error", licenseScreenStyle().error, 0xFFFF4D4D},
        {"game set-up page", gsiSetupStyle().background, 0xFF04080E},
        {"game set-up note", gsiSetupStyle().note, 0xFFF5C542},
        {"game set-up note fill: caution at 6 %", gsiSetupStyle().noteFill, 0x0FF5C542},
        {"permission icon", gsiSetupStyle().permissionIcon, 0xFF3D8BFF},
        {"not found icon", gsiSetupStyle().notFoundIcon, 0xFFFF4D4D},
        {"wrong folder icon", gsiSetupStyle().wrongFolderIcon, 0xFFF5C542},
        {"connected icon", gsiSetupStyle().connectedIcon, 0xFF44D37A},

        {"goal figures and tags", goalTypeStyle().text, 0xFF8FA6C4},
        {"goal eyebrow", goalTypeStyle().eyebrow, 0xFF7088A8},
        {"goal control", goalTypeStyle().control, 0xFF04080E},
        {"goal strong text", goalTypeStyle().strong, 0xFFC5DCFF},
        {"goal tag border", goalTagStyle().border, 0x29FFFFFF},
        {"goal tag fill", goalTagStyle().fill, 0x00000000},
        {"goal card", goalCardStyle().background, 0xFF0A111B},
        {"goal card title icon", goalCardStyle().titleIcon, 0xFFC5DCFF},
        {"goal button", goalPrimaryButtonStyle().fill, 0xFFC5DCFF},
        {"goal button label", goalPrimaryButtonStyle().label, 0xFF04080E},
        {"verdict bar", goalFocusVerdictStyle().bar, 0xFFF5C542},
        {"hero tooltip separator", goalHeroStyle().tooltipSeparator, 0xFFFFFFFF},
        {"hero dialog", goalHeroStyle().dialogBackground, 0xFF04080E},
        {"hero dialog close: white at 70 %", goalHeroStyle().dialogClose, 0xB3FFFFFF},

        {"tab accent", mainTabStyle().accent, 0xFF3D8BFF},
        {"tab ink", mainTabStyle().ink, 0xFF04101F},
        {"tab muted", mainTabStyle().muted, 0xFF8FA6C4},
        {"tab idle outline", mainTabStyle().idleOutline, 0x29FFFFFF},
        {"tab glow", mainTabStyle().glow, 0x8C3D8BFF},
        {"title bar icon", titleBarStyle().icon, 0xFF7088A8},
        {"title bar icon hovered", titleBarStyle().iconHover, 0xFFC5DCFF},
        {"title bar icon disabled: at 40 %", titleBarStyle().disabledIcon, 0x667088A8},
        {"close hovered", titleBarStyle().closeHover, 0xFFFF4D4D},
        {"title bar focus", titleBarStyle().focusBorder, 0xFF3D8BFF},
        {"title bar wordmark", titleBarStyle().wordmark, 0xFF8FA6C4},
        {"coach icon", titleBarStatusStyle().quiet, 0xFF7088A8},
        {"coach icon hovered", titleBarStatusStyle().quietHover, 0xFFC5DCFF},
        {"coach icon attention", titleBarStatusStyle().attention, 0xFFF5C542},
        {"update icon", titleBarStatusStyle().update, 0xFF3D8BFF},
        {"install menu", titleBarStatusStyle().menuFill, 0xFF0F1725},
        {"install menu text", titleBarStatusStyle().menuText, 0xFFC5DCFF},
        {"install menu highlight", titleBarStatusStyle().menuHighlight, 0xFF102036},
        {"install later icon", titleBarStatusStyle().deferIcon, 0xFF8FA6C4},
        {"coach reconnecting", coachHealthStyle().reconnecting, 0xFFFFC107},
        {"coach unavailable", coachHealthStyle().unavailable, 0xFFFF5252},
        {"app bar icons", appBarItemsStyle().icon, 0xFFC5DCFF},
        {"player name", appBarItemsStyle().name, 0xFFC5DCFF},
        {"coached session label", appBarItemsStyle().startSessionLabel, 0xFF0F172A},
        {"profile menu", profileMenuStyle().fill, 0xFF070D16},
        {"profile menu frame", profileMenuStyle().frame, 0x29FFFFFF},
        {"profile menu divider", profileMenuStyle().divider, 0x14FFFFFF},
        {"profile menu name", profileMenuStyle().name, 0xFFC5DCFF},
        {"profile menu rank", profileMenuStyle().rank, 0xFF7088A8},
        {"profile menu row", profileMenuStyle().row, 0xFFC5DCFF},
        {"destructive row hovered", profileMenuStyle().rowDestructive, 0xFFFF4D4D},
        {"row hovered", profileMenuStyle().rowHover, 0xFF0F1725},
        {"row focus", profileMenuStyle().rowFocus, 0xFF3D8BFF},
        {"log out", profileMenuStyle().logOutFill, 0xFFEF4444},
        {"log out label", profileMenuStyle().logOutLabel, 0xFFF1F5F9},
        {"lock tile: blue at 12 %", lockedCtaStyle().tint, 0x1F3B82F6},
        {"selected role chip: blue at 22 %", lockedCtaStyle().selectedChip, 0x383B82F6},
    };
    // A failure prints the two colours as decimal numbers, so convert them to hex before looking
    // for them in the table. The label is the quickest way to the row, which is why labels should
    // stay distinct.
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}
