// Every control that activates from the keyboard takes the same keys: Return, Enter (the keypad's
// too) and Space activate once; Ctrl+Return belongs to shortcuts elsewhere, and a held key's
// auto-repeats never activate again.

#include "../motion/motion_test_fixture.h"
#include "presentation/screens/goals/custom_goal_setting.h"
#include "presentation/screens/main_layout/global_back_bar.h"
#include "presentation/screens/onboarding/end_user_license_agreement_screen.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/custom/pressable_tap.h"
#include "presentation/widgets/display/common_game_header.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "presentation/widgets/goals/goal_setting_card.h"
#include "presentation/widgets/goals/try_next_row.h"
#include "presentation/widgets/motion_aids/scroll_more_indicator.h"
#include "presentation/widgets/shell/app_bar.h"
#include "presentation/widgets/shell/locked_cta_card.h"
#include "presentation/widgets/shell/main_tab.h"
#include "presentation/widgets/shell/profile_menu.h"
#include "presentation/widgets/shell/settings_gear_button.h"
#include "presentation/widgets/shell/title_bar_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The widget the keys go to; `observed` reads the activations from the widget's own state where
// it reports them no other way (else the row's counter is read).
struct Subject {
    QWidget *target = nullptr;
    std::function<int()> observed{};
};

// Builds one widget into `host`; its signal or callback adds to `count` on every activation.
using Factory = std::function<Subject(QWidget &host, int &count)>;

struct KeyRow {
    const char *name;
    Factory make;
    // The role grid leaves the keypad's Enter alone: it is not the main Enter there.
    bool keypadEnter = true;
};

Subject counting(QWidget *widget)
{
    return {widget};
}

template <typename Widget, typename Signal> Subject countingSignal(Widget *widget, Signal signal, int &count)
{
    QObject::connect(widget, signal, widget, [&count] { ++count; });
    return {widget};
}

// A widget that activates without a callback of its own: its `activated`.
Subject countingActivated(QWidget *widget, int &count)
{
    if (auto *pressable = qobject_cast<PressableWidget *>(widget))
        QObject::connect(pressable, &PressableWidget::activated, pressable, [&count] { ++count; });
    return {widget};
}

TryNextSuggestion suggestion()
{
    TryNextSuggestion s;
    s.heroId = 1;
    s.heroName = QStringLiteral("Anti-Mage");
    s.sourceHeroId = 2;
    s.sourceHeroName = QStringLiteral("Axe");
    s.reason = QStringLiteral("farms the same way");
    return s;
}

const std::vector<KeyRow> &rows()
{
    static const std::vector<KeyRow> table = {
        {"CustomButton filled",
         [](QWidget &host, int &count) {
             return counting(
                 CustomButton::primary([&count] { ++count; }, {.text = QStringLiteral("Go")}, &host));
         }},
        {"CustomButton outlined",
         [](QWidget &host, int &count) {
             return counting(
                 CustomButton::outlined([&count] { ++count; }, {.text = QStringLiteral("Go")}, &host));
         }},
        {"CustomButton ghost",
         [](QWidget &host, int &count) {
             return counting(
                 CustomButton::ghost([&count] { ++count; }, {.text = QStringLiteral("Go")}, &host));
         }},
        {"CustomButton text",
         [](QWidget &host, int &count) {
             return counting(new CustomButton({.text = QStringLiteral("Go"),
                                               .onPressed = [&count] { ++count; },
                                               .variant = ButtonVariant::Text},
                                              &host));
         }},
        {"CustomButton underlined",
         [](QWidget &host, int &count) {
             return counting(new CustomButton({.text = QStringLiteral("Go"),
                                               .onPressed = [&count] { ++count; },
                                               .variant = ButtonVariant::Underlined},
                                              &host));
         }},
        {"GoalPrimaryButton",
         [](QWidget &host, int &count) {
             return counting(new GoalPrimaryButton(
                 QStringLiteral("Launch"), [&count] { ++count; }, &host));
         }},
        {"PerfChip",
         [](QWidget &host, int &count) {
             return counting(
                 new PerfChip({.label = QStringLiteral("Carry"), .onTap = [&count] { ++count; }}, &host));
         }},
        {"GoalChip",
         [](QWidget &host, int &count) {
             return counting(new GoalChip(
                 QStringLiteral("Carry"), false, [&count] { ++count; }, EdgeDirection::Left, &host));
         }},
        {"SettingsChip",
         [](QWidget &host, int &count) {
             return counting(
                 new SettingsChip({.label = QStringLiteral("High"), .onTap = [&count] { ++count; }}, &host));
         }},
        {"SettingsSwitch",
         [](QWidget &host, int &count) {
             return countingSignal(new SettingsSwitch(false, &host), &SettingsSwitch::toggleRequested, count);
         }},
        {"SettingsLinkRow",
         [](QWidget &host, int &count) {
             return counting(new SettingsLinkRow(
                 {.title = QStringLiteral("Hotkeys"), .onTap = [&count] { ++count; }}, &host));
         }},
        {"MainTab",
         [](QWidget &host, int &count) {
             return counting(
                 new MainTab({.label = QStringLiteral("Goals"), .onTap = [&count] { ++count; }}, &host));
         }},
        {"TitleBarButton",
         [](QWidget &host, int &count) {
             TitleBarButtonOptions o;
             o.tooltip = QStringLiteral("Back");
             o.onPressed = [&count] { ++count; };
             return counting(new TitleBarButton(o, &host));
         }},
        {"DialogCloseButton",
         [](QWidget &host, int &count) { return countingActivated(new DialogCloseButton(8, &host), count); }},
        {"ProfileMenuButton",
         [](QWidget &host, int &count) {
             auto *button = new ProfileMenuButton(new QLabel(QStringLiteral("Player")), {},
                                                  appBarProfileMenuEntries(), nullptr, {}, &host);
             return countingActivated(button, count);
         }},
        {"ProfileMenuRow",
         [](QWidget &host, int &count) {
             return countingActivated(
                 new ProfileMenuRow({QStringLiteral("profile"), QStringLiteral("My profile")}, &host), count);
         }},
        {"PressableTap",
         [](QWidget &host, int &count) {
             return counting(
                 new PressableTap({.onTap = [&count] { ++count; }, .contentSize = QSize(40, 20)}, &host));
         }},
        {"SettingsGearButton",
         [](QWidget &host, int &count) {
             return counting(new SettingsGearButton([&count] { ++count; }, &host));
         }},
        {"CutBackButton",
         [](QWidget &host, int &count) { return counting(new CutBackButton([&count] { ++count; }, &host)); }},
        {"CutScrollButton",
         [](QWidget &host, int &count) {
             return counting(new CutScrollButton([&count] { ++count; }, &host));
         }},
        {"TryNextEntry",
         [](QWidget &host, int &count) {
             return counting(new TryNextEntry(
                 suggestion(), QStringLiteral("carry"), [&count](const QString &) { ++count; }, &host));
         }},
        {"GoalHeroTile",
         [](QWidget &host, int &count) {
             return counting(new GoalHeroTile(
                 QString(), QStringLiteral("3"), [&count] { ++count; }, &host));
         }},
        {"CustomRoleGrid",
         [](QWidget &host, int &) {
             auto *view = new CustomGoalSetting({}, &host);
             CustomGoalSetting::CardHooks hooks;
             hooks.logEvent = [](const QString &, const QVariantMap &) {};
             hooks.tryNextLoader = [](const QString &, QObject *,
                                      std::function<void(std::optional<SimilarHeroesFile>)> done) {
                 done(std::nullopt);
             };
             view->setCardHooks(hooks);
             // An activation toggles the box under the cursor: an even number of them reads as none.
             return Subject{view->roleGrid(), [view] { return int(view->selectedRoles().size()); }};
         },
         false},
        {"ConsentRow",
         [](QWidget &host, int &count) {
             return countingSignal(
                 new ConsentRow(QStringLiteral("I accept the "), QStringLiteral("Terms"), true, &host),
                 &ConsentRow::toggled, count);
         }},
        {"AppBarLeftSection",
         [](QWidget &host, int &count) {
             return counting(new AppBarLeftSection([&count] { ++count; }, &host));
         }},
        {"LockedPill",
         [](QWidget &host, int &count) {
             return counting(new LockedPill(
                 QStringLiteral("Launch"), [&count] { ++count; }, true, &host));
         }},
        {"LockedCtaCard role chip",
         [](QWidget &host, int &count) {
             auto *picker = new RolePickerRow(
                 QStringLiteral("Carry"), [&count](const QString &) { ++count; }, &host);
             return counting(picker->chip(QStringLiteral("Mid")));
         }},
        {"CommonGameHeader back",
         [](QWidget &host, int &count) {
             auto *header = new CommonGameHeader(
                 QStringLiteral("Recap"), QString(), [&count] { ++count; }, &host);
             return counting(header->backButton());
         }},
        {"Goal hero dialog close",
         [](QWidget &host, int &count) {
             showGoalHeroDialog(&host, QString(), QStringLiteral("Axe"));
             return countingActivated(host.findChild<QWidget *>(QStringLiteral("goal-hero-dialog-close")),
                                      count);
         }},
    };
    return table;
}

struct KeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers{};
    bool autoRepeat = false;
};

struct KeyCase {
    const char *name;
    std::vector<KeyPress> presses;
    int activations;
    bool keypadEnter = false;
};

const KeyCase kKeys[] = {
    {"Return", {{Qt::Key_Return}}, 1},
    {"Space", {{Qt::Key_Space}}, 1},
    {"Enter", {{Qt::Key_Enter}}, 1, true},
    {"keypad Enter", {{Qt::Key_Enter, Qt::KeypadModifier}}, 1, true},
    {"Ctrl+Return", {{Qt::Key_Return, Qt::ControlModifier}}, 0},
    {"held Return", {{Qt::Key_Return}, {Qt::Key_Return, {}, true}}, 1},
    {"held Space", {{Qt::Key_Space}, {Qt::Key_Space, {}, true}}, 1},
};

QString textOf(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    default:
        return {};
    }
}

void send(QWidget *target, const KeyPress &press)
{
    if (!press.autoRepeat) {
        QTest::keyClick(target, press.key, press.modifiers);
        return;
    }
    // A held key: the system repeats the press (and its release) with the repeat flag.
    QKeyEvent repeat(QEvent::KeyPress, press.key, press.modifiers, textOf(press.key), true);
    QApplication::sendEvent(target, &repeat);
    QKeyEvent release(QEvent::KeyRelease, press.key, press.modifiers, textOf(press.key), true);
    QApplication::sendEvent(target, &release);
}

class ActivationKeysTest : public test::MotionTest {};

} // namespace

TEST_F(ActivationKeysTest, EveryActivatableWidgetTakesTheSameKeys)
{
    for (const KeyRow &row : rows()) {
        for (const KeyCase &keys : kKeys) {
            SCOPED_TRACE(std::string(row.name) + ", " + keys.name);
            int count = 0;
            QWidget host;
            host.resize(900, 700);
            const Subject subject = row.make(host, count);
            ASSERT_NE(subject.target, nullptr);
            host.show();
            for (const KeyPress &press : keys.presses)
                send(subject.target, press);
            const int activations = subject.observed ? subject.observed() : count;
            const int expected = keys.keypadEnter && !row.keypadEnter ? 0 : keys.activations;
            EXPECT_EQ(activations, expected);
        }
    }
}
