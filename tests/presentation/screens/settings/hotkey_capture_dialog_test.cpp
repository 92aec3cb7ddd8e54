/*
 * Feeds hand-made key events to a HotkeyCaptureDialog and compares the captured combination with
 * what the dialog shows and allows. Strokes are delivered synchronously, so checks can follow
 * directly, whereas closing a dialog obtained through open() finishes a future that has to be
 * waited for. The fixture lends the dialog a provider with nothing loaded, a small key reader and
 * a callback that records analytics events, so the fixture must outlive the dialogs it makes. Two
 * tests work on a bare dialog without a window; the last one goes through the dialog route.
 */
#include "presentation/screens/settings/hotkeys/hotkey_capture_dialog.h"

#include "platform/unshifted_key_reader.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"
#include "presentation/widgets/custom/styled_text.h"

#include "wait.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// A keyboard whose key 10 is the "1" key and key 16 the "7" key, whatever symbol Shift gives them.
class HotkeyCaptureTestKeys final : public platform::UnshiftedKeyReader {
public:
    // Strokes that leave the scan code at 0 end in Key_unknown, so for them the dialog has to rely
    // on the key in the event: Q still becomes "q", while an exclamation mark without a known code
    // is dropped.
    Qt::Key unshiftedKey(quint32 code) const override
    {
        switch (code) {
        case 10: return Qt::Key_1;
        case 16: return Qt::Key_7;
        default: return Qt::Key_unknown;
        }
    }
};

// One key event: a press unless `release`.
struct HotkeyCaptureStroke {
    int key;
    quint32 scanCode = 0;
    bool release = false;
    bool autoRepeat = false;
};

// The modifier state is NoModifier on every event, even after a Control press, so the dialog has
// to collect modifiers from the key presses themselves. Sending straight to the target also needs
// no keyboard focus.
void hotkeyCaptureSend(QWidget *target, const HotkeyCaptureStroke &stroke)
{
    QKeyEvent event(stroke.release ? QEvent::KeyRelease : QEvent::KeyPress, stroke.key, Qt::NoModifier,
                    stroke.scanCode, 0, 0, QString(), stroke.autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

class HotkeyCaptureDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<HotkeyCaptureDialog> make()
    {
        // The callback captures the fixture, and the provider and key reader are passed by
        // address; a dialog kept beyond the test body would point at dead members.
        return std::make_unique<HotkeyCaptureDialog>(
            HotkeyCaptureDialog::Dependencies{&goals,
                                              [this](const QString &name, const QVariantMap &parameters) {
                                                  events.append({name, parameters});
                                              },
                                              &keys},
            QStringLiteral("4"), QStringLiteral("Soft Support"));
    }

    HotkeyCaptureTestKeys keys;
    GoalSettingProvider goals; // no coach, no bindings loaded
    QList<std::pair<QString, QVariantMap>> events;
};

TEST_F(HotkeyCaptureDialogTest, KeyPressesBuildOnlyCombinationsTheGrabsMatch)
{
    const QString ctrl = QStringLiteral("\u2303");
    const QString shift = QStringLiteral("\u21E7");
    struct Row {
        const char *name;
        QList<HotkeyCaptureStroke> strokes;
        QStringList caps; // empty: the empty box
        QStringList modifiers;
        // No key yet is nullopt, which is distinct from an empty key name.
        std::optional<QString> key;
        // Needs at least one modifier and a key: Control and Shift alone give false, "1" alone
        // gives false, Control then Q would give true.
        bool canConfirm;
    };
    // Strokes within a row build on one another. In "the unshifted key", Control and Shift are
    // collected first, then the exclamation mark arrives with code 10, which the reader maps to
    // Key_1, so the capture holds "1" and not the shifted symbol.
    const Row rows[] = {
        {"modifiers alone", {{Qt::Key_Control}, {Qt::Key_Shift}}, {ctrl, shift, "?"}, {"ctrl", "shift"}, {}, false},
        {"a key alone", {{Qt::Key_1, 10}}, {"1"}, {}, "1", false},
        {"a released modifier stays",
         {{Qt::Key_Shift}, {Qt::Key_Shift, 0, true}, {Qt::Key_Control}, {Qt::Key_7, 16}},
         {shift, ctrl, "7"},
         {"shift", "ctrl"},
         "7",
         true},
        {"the unshifted key", {{Qt::Key_Control}, {Qt::Key_Shift}, {Qt::Key_Exclam, 10}}, {ctrl, shift, "1"},
         {"ctrl", "shift"}, "1", true},
        {"a modifier pressed twice keeps its place",
         {{Qt::Key_Alt}, {Qt::Key_Control}, {Qt::Key_Alt}, {Qt::Key_Q}},
         {"\u2325", ctrl, "Q"},
         {"alt", "ctrl"},
         "q",
         true},
        {"Super changes nothing", {{Qt::Key_Super_L}, {Qt::Key_Meta}}, {}, {}, {}, false},
        {"Enter before a combination is a key", {{Qt::Key_Control}, {Qt::Key_Return}}, {ctrl, "ENTER"}, {"ctrl"},
         "enter", true},
        {"a later key replaces the key", {{Qt::Key_Control}, {Qt::Key_A}, {Qt::Key_F5}}, {ctrl, "F5"}, {"ctrl"}, "f5",
         true},
        {"auto-repeat and key-up change nothing",
         {{Qt::Key_Control}, {Qt::Key_A, 0, false, true}, {Qt::Key_B, 0, true}},
         {ctrl, "?"},
         {"ctrl"},
         {},
         false},
        {"the space bar and unknown keys are ignored", {{Qt::Key_Control}, {Qt::Key_Space}, {Qt::Key_Exclam}},
         {ctrl, "?"}, {"ctrl"}, {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A capture accumulates strokes, so each row starts with a fresh dialog.
        auto dialog = make();
        for (const HotkeyCaptureStroke &stroke : row.strokes)
            hotkeyCaptureSend(dialog.get(), stroke);
        EXPECT_EQ(dialog->capture().displayTokens(), row.caps);
        EXPECT_EQ(dialog->caps()->keys(), row.caps);
        // isVisibleTo answers as if the dialog were shown; isVisible would be false for a dialog
        // without a visible window.
        EXPECT_EQ(dialog->emptyBox()->isVisibleTo(dialog.get()), row.caps.isEmpty());
        EXPECT_EQ(dialog->capture().modifiers(), row.modifiers);
        EXPECT_EQ(dialog->capture().key(), row.key);
        EXPECT_EQ(dialog->canConfirm(), row.canConfirm);
        EXPECT_EQ(dialog->confirmButton()->isEnabled(), row.canConfirm);
    }
    EXPECT_TRUE(events.isEmpty()) << "no collision without Dota 2 binds";
}

TEST_F(HotkeyCaptureDialogTest, ShowsTheRoleAndTheEmptyBoxFirst)
{
    auto dialog = make();
    EXPECT_EQ(dialog->panel()->titleText()->text(), QStringLiteral("Set hotkey for Soft support"));
    EXPECT_EQ(dialog->panel()->eyebrowText()->text(), QStringLiteral("HOTKEY"));
    EXPECT_EQ(dialog->panel()->bodyText()->text(), QStringLiteral("Press your key combination"));
    EXPECT_TRUE(dialog->emptyBox()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->caps()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Confirm"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
}

TEST_F(HotkeyCaptureDialogTest, EscapeClosesAndEnterConfirmsACompleteCombination)
{
    QWidget window;
    window.resize(800, 600);
    window.show();

    // The event callback is left empty here, since this test looks at closing and saving and not
    // at logging.
    QFuture<QVariant> closed = HotkeyCaptureDialog::open(&window, {&goals, {}, &keys}, "1", "Carry");
    auto *dialog = window.findChild<HotkeyCaptureDialog *>();
    ASSERT_NE(dialog, nullptr);
    hotkeyCaptureSend(dialog, {Qt::Key_Escape});
    EXPECT_TRUE(test::waitUntil([&] { return closed.isFinished(); }));

    closed = HotkeyCaptureDialog::open(&window, {&goals, {}, &keys}, "1", "Carry");
    test::drainEvents();
    dialog = nullptr;
    // The closed first dialog may still be a child of the window, so the search skips dialogs
    // whose route is closed.
    for (auto *found : window.findChildren<HotkeyCaptureDialog *>())
        if (!DialogRoute::of(found) || !DialogRoute::of(found)->isClosed())
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    hotkeyCaptureSend(dialog, {Qt::Key_Control});
    hotkeyCaptureSend(dialog, {Qt::Key_Q});
    // Control and Q already form a complete combination, so Return confirms it and the key stays
    // "q". In the table above, Return after Control alone was captured as "enter".
    hotkeyCaptureSend(dialog, {Qt::Key_Return});
    // Nothing is loaded, so the save is refused: the dialog stays with its combination and shakes.
    EXPECT_EQ(dialog->error(), GoalSettingProvider::kHotkeyNotSaved);
    EXPECT_EQ(dialog->messageText()->text(), GoalSettingProvider::kHotkeyNotSaved);
    EXPECT_EQ(dialog->shakeCount(), 1);
    EXPECT_EQ(dialog->capture().key(), QStringLiteral("q"));
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_FALSE(closed.isFinished());
    hotkeyCaptureSend(dialog, {Qt::Key_W});
    EXPECT_FALSE(dialog->error()) << "a new key clears the error";
}

} // namespace
