#pragma once

#include <QStringList>

#include <optional>

class QByteArray;
class QWidget;

namespace kestrevan {

// The two questions every motion primitive asks before it animates.
class MotionEnvironment {
public:
    MotionEnvironment() = delete;

    // Whether the desktop asks applications to disable animations. The setting applies to the
    // whole process (Qt has no per-subtree media query); `context` is accepted so that call
    // sites read like the rule they follow.
    static bool reduced(const QWidget *context = nullptr);
    // The foreground rule on the current lifecycle state.
    static bool foreground();

    // A process-wide answer that wins over the desktop's (tests, captures); none clears it.
    static void setReducedOverride(std::optional<bool> reduced);

    // The desktop's answer, read once and cached; `refreshDesktopSetting` reads it again.
    // Qt 6.4 publishes no "reduce motion" hint, and its UI-effects hint is unset on the stock
    // GNOME and KDE themes, so it cannot tell "off" from "unknown". Instead the desktops' own
    // files are read, under the XDG config home:
    //   gtk-3.0/settings.ini and gtk-4.0/settings.ini, [Settings] gtk-enable-animations = false|0
    //   kdeglobals, [KDE] AnimationDurationFactor = 0 (Plasma's "instant" animation speed)
    // GNOME keeps its "enable animations" switch in its settings database: on first use
    // `gsettings get org.gnome.desktop.interface enable-animations` is asked in the background
    // and its "false" counts from when it arrives. Anything absent or unreadable means
    // animations stay on.
    static bool desktopDisablesAnimations();
    static void refreshDesktopSetting();

    // The rule above on one config folder, for tests.
    static bool desktopDisablesAnimationsIn(const QString &configHome);
    // The arguments of the GNOME question, and whether its answer turns animations off.
    static QStringList gnomeQuery();
    static bool gnomeDisables(const QByteArray &answer);
};

} // namespace kestrevan
