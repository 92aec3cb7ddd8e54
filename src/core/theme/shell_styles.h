#pragma once

#include <QRgb>

// The looks of the window shell (src/presentation/widgets/shell): the title bar and its status
// icons, the app bar, the main tabs and the profile menu. Each struct has its default instance;
// the values live in shell_styles.cpp, taken from the semantic tokens, so this header stays free
// of the palette.
namespace kestrevan {

// One segment of the main tab bar.
struct MainTabStyle {
    // The selection fill, the selected outline and its glow's colour.
    QRgb accent = 0;
    // The label over the fill.
    QRgb ink = 0;
    // The label off the fill; the outline and glow of an idle tab under the pointer or focus.
    QRgb muted = 0;
    QRgb idleOutline = 0;
    // The resting glow of the selected tab.
    QRgb glow = 0;
};

// The title bar's navigation and window buttons and the product name.
struct TitleBarStyle {
    QRgb icon = 0;
    QRgb iconHover = 0;
    QRgb disabledIcon = 0;
    // The close button under the pointer.
    QRgb closeHover = 0;
    QRgb focusBorder = 0;
    QRgb wordmark = 0;
};

// The title bar's coach and update icons and the coach's install menu.
struct TitleBarStatusStyle {
    // The coach icon while all is well, and under the pointer.
    QRgb quiet = 0;
    QRgb quietHover = 0;
    // The coach icon when it asks for attention: restarting, unavailable, an update to install.
    QRgb attention = 0;
    QRgb update = 0;
    QRgb menuFill = 0;
    QRgb menuText = 0;
    QRgb menuHighlight = 0;
    // The "install on next launch" entry's clock.
    QRgb deferIcon = 0;
};

// The app bar's word on the coach: the chip while it restarts, and "Coach unavailable".
struct CoachHealthStyle {
    QRgb reconnecting = 0;
    QRgb unavailable = 0;
};

// The app bar's right side: the avatar's placeholder, the player's name, the menu chevron, the
// compact callouts icon, and the label of the coached-session button.
struct AppBarItemsStyle {
    QRgb icon = 0;
    QRgb name = 0;
    QRgb startSessionLabel = 0;
};

// The profile menu: its panel, the header's name and rank, the rows and the log-out confirmation.
struct ProfileMenuStyle {
    QRgb fill = 0;
    QRgb frame = 0;
    QRgb divider = 0;
    QRgb name = 0;
    QRgb rank = 0;
    QRgb row = 0;
    // A destructive row's label under the pointer.
    QRgb rowDestructive = 0;
    QRgb rowHover = 0;
    QRgb rowFocus = 0;
    QRgb logOutFill = 0;
    QRgb logOutLabel = 0;
};


// The app bar's settings gear.
struct SettingsGearStyle {
    QRgb icon = 0;
};

// The app bar's logo with the product name.
struct AppBarLogoStyle {
    QRgb logo = 0;
};

const MainTabStyle &mainTabStyle();
const TitleBarStyle &titleBarStyle();
const TitleBarStatusStyle &titleBarStatusStyle();
const CoachHealthStyle &coachHealthStyle();
const AppBarItemsStyle &appBarItemsStyle();
const ProfileMenuStyle &profileMenuStyle();
const SettingsGearStyle &settingsGearStyle();
const AppBarLogoStyle &appBarLogoStyle();
} // namespace kestrevan
