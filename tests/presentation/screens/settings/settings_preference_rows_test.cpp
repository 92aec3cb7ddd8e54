/*
 * Drives the settings rows by activating their chips and switches, then checks that what is shown
 * agrees with the model behind it. The size row works on a UiScaleController whose persistence
 * hook records each value handed over for saving. The switch rows work on a StorageService backed
 * by in-memory boxes, one of which can be told to fail its writes. Rows are built inside the test
 * bodies, so they are gone before the fixture's model is destroyed.
 */
#include "presentation/screens/settings/display/ui_size_row.h"
#include "presentation/screens/settings/preferences/preference_switch_row.h"

#include "core/services/storage_service.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/styled_text.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

class UiSizeRowTest : public test::MotionTest {
protected:
    UiSizeRowTest()
    {
        zoom.setPersistenceHook([this](std::optional<double> value) { kept.append(value); });
    }
    // Scans every chip without stopping, so the highest selected index wins and -1 means that none
    // is selected.
    int selectedChip(const UiSizeRow &row) const
    {
        int selected = -1;
        for (int i = 0; i < row.chips().size(); ++i)
            if (row.chips()[i]->isSelected())
                selected = i;
        return selected;
    }

    UiScaleController zoom;
    QList<std::optional<double>> kept;
};

TEST_F(UiSizeRowTest, SaysWhetherTheSizeIsTheDefaultAndFollowsTheShortcuts)
{
    UiSizeRow row(zoom);
    ASSERT_EQ(row.chips().size(), 5);
    EXPECT_EQ(row.chips()[2]->options().label, QStringLiteral("Large 115%"));
    EXPECT_EQ(row.chips()[2]->toolTip(), QStringLiteral("Text and UI size Large 115%"));
    // The object name carries the scale with one decimal, which ties index 1 to 1.0 and index 3 to
    // 1.3.
    EXPECT_EQ(row.chips()[1]->objectName(), QStringLiteral("ui-size-1.0"));
    EXPECT_EQ(row.chips()[3]->objectName(), QStringLiteral("ui-size-1.3"));
    EXPECT_EQ(row.descriptionText()->text(), QStringLiteral("Normal 100%, the default."));
    EXPECT_EQ(selectedChip(row), 1);

    row.chips()[1]->activate(); // the current size, now as a choice
    // Activating the chip that is already selected still counts as a choice: 1.0 is handed over
    // for saving, and the text no longer calls the size the default.
    EXPECT_EQ(kept, (QList<std::optional<double>>{1.0}));
    EXPECT_EQ(row.descriptionText()->text(),
              QStringLiteral("Normal 100%. Ctrl + 0 returns to the default, Normal 100%."));

    // The row is not touched here. It has to follow the controller, which steps from 100% to 115%
    // and so moves the selection from chip 1 to chip 2.
    zoom.increase(); // Ctrl + =
    EXPECT_EQ(selectedChip(row), 2);
    EXPECT_EQ(row.descriptionText()->text(),
              QStringLiteral("Large 115%. Ctrl + 0 returns to the default, Normal 100%."));
    zoom.reset(); // Ctrl + 0
    EXPECT_EQ(row.descriptionText()->text(), QStringLiteral("Normal 100%, the default."));
    row.chips()[4]->activate();
    EXPECT_EQ(zoom.value(), 1.5);
    EXPECT_EQ(selectedChip(row), 4);
}

// The three preference rows over a store of in-memory boxes.
class PreferenceSwitchRowTest : public ::testing::Test {
protected:
    PreferenceSwitchRowTest() { storage.initialize(); }

    test::TempDir dir;
    test::RecordingErrorSink errors;
    // Borrowed pointer, null until the factory below opens the box named kGsiBox. It is declared
    // before storage so that its null initializer cannot run after the factory has set it.
    test::InMemoryKeyValueBox *gsiBox = nullptr;
    StorageService storage{errors, {dir.path(), [this](const QString &, const QString &name) {
                                        auto opened = std::make_unique<test::InMemoryKeyValueBox>(name);
                                        // The raw address is taken before ownership leaves with
                                        // the return value.
                                        if (name == QLatin1String(StorageService::kGsiBox))
                                            gsiBox = opened.get();
                                        return opened;
                                    }}};
};

TEST_F(PreferenceSwitchRowTest, TheSwitchMovesOnlyOnceTheStoreTookTheValue)
{
    struct Row {
        const char *title;
        // Returns a new widget that the caller must own; the loop puts it in a unique_ptr.
        std::function<PreferenceSwitchRow *()> make;
        // Reads the value back from the store, so the check does not depend on what the widget
        // claims.
        std::function<bool()> stored;
        bool initially;
        QString offText;
    };
    const Row rows[] = {
        {"Hide Kestrevan during matches", [this] { return PreferenceSwitchRow::hideDuringMatches(storage); },
         [this] { return storage.autoHideDuringMatches(); }, true,
         "Off. The window stays open during matches, for example on a second monitor."},
        {"Coach me in bot and custom lobbies", [this] { return PreferenceSwitchRow::coachInBotLobbies(storage); },
         [this] { return storage.coachInBotLobbies(); }, false,
         "Off. The coach stays quiet in practice matches while you test heroes. Takes effect the next time the "
         "coach starts."},
        {"Upload match logs", [this] { return PreferenceSwitchRow::uploadMatchLogs(storage, nullptr); },
         [this] { return storage.matchLogAutoUpload(); }, true, "Off. Match logs stay on this computer."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        std::unique_ptr<PreferenceSwitchRow> widget(row.make());
        EXPECT_EQ(widget->row()->titleText()->text(), QString::fromLatin1(row.title));
        EXPECT_EQ(widget->isOn(), row.initially);

        // With writes failing, a tap must change nothing: the row, its switch and the store all
        // keep the initial value.
        gsiBox->setFailWrites(true);
        widget->toggle()->activate();
        EXPECT_EQ(widget->isOn(), row.initially) << "a failed write leaves the switch";
        EXPECT_EQ(widget->toggle()->isOn(), row.initially);
        EXPECT_EQ(row.stored(), row.initially);

        // The same tap now succeeds and flips all three. Clearing the flag also matters for the
        // next row, which shares this storage.
        gsiBox->setFailWrites(false);
        widget->toggle()->activate();
        EXPECT_EQ(widget->isOn(), !row.initially);
        EXPECT_EQ(widget->toggle()->isOn(), !row.initially);
        EXPECT_EQ(row.stored(), !row.initially);
        // A row that began on is off by now, so its off text must be showing; one that began off
        // has just been turned on.
        if (row.initially)
            EXPECT_EQ(widget->descriptionText()->text(), row.offText);
    }
}

} // namespace
