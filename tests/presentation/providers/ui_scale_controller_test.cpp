/*
 * Checks the interface zoom from the arithmetic of its steps up to a choice that survives a
 * restart. UiScaleSetting turns any number into one of five steps; UiScaleController applies the
 * result, signals a changed value and hands choices to a persistence hook. Loading goes the other
 * way, from a stored value into the controller, and must not call the hook. The last test joins
 * the controller to a file-backed StorageService and repeats start-up over one directory to follow
 * the value through the file.
 */
#include "core/services/file_key_value_box.h"
#include "core/services/storage_service.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/providers/ui_scale_setting.h"

#include "fake_services.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrevan;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A controller whose persistence hook keeps every value it was handed.
class UiScaleControllerTest : public ::testing::Test {
protected:
    UiScaleControllerTest()
    {
        controller.setPersistenceHook([this](std::optional<double> value) { persisted.append(value); });
    }

    UiScaleController controller;
    // In call order, repeats included; nullopt marks a reset, where there is no choice left to
    // keep.
    QList<std::optional<double>> persisted;
};

} // namespace

TEST(UiScaleSettingTest, StepsAndTheirLabels)
{
    const auto &steps = UiScaleSetting::steps();
    ASSERT_EQ(steps.size(), 5);
    const std::tuple<double, const char *, const char *> expected[] = {
        {0.9, "Small", "90%"},   {1.0, "Normal", "100%"},   {1.15, "Large", "115%"},
        {1.3, "Larger", "130%"}, {1.5, "Largest", "150%"},
    };
    for (int i = 0; i < 5; ++i) {
        const auto &[value, label, percent] = expected[i];
        EXPECT_EQ(steps[i].value, value);
        EXPECT_EQ(steps[i].label, label);
        EXPECT_EQ(steps[i].percentLabel(), percent);
    }
}

TEST(UiScaleSettingTest, SnapsEveryNumberOntoAStep)
{
    // `smaller` and `larger` are the neighbours of the snapped step, not of x, and stay put at
    // either end. For 1.2, which snaps to 1.15, they are 1.0 and 1.3.
    struct Row {
        double x;
        double snapped;
        int index;
        double smaller, larger;
    };
    // Zero, negative and non-finite numbers fall back to Normal; positive ones go to the nearest
    // step. 1.26 is 0.04 from 1.3 and 0.11 from 1.15, so it becomes 1.3. The midpoint between 1.0
    // and 1.15 is 1.075, which is why 1.07 and 1.08 part ways. 1e-9 is positive, so it becomes 0.9
    // and not 1.0.
    const Row rows[] = {
        {0, 1.0, 1, 0.9, 1.15},         {-1, 1.0, 1, 0.9, 1.15},       {kNaN, 1.0, 1, 0.9, 1.15},
        {kInf, 1.0, 1, 0.9, 1.15},      {-kInf, 1.0, 1, 0.9, 1.15},    {0.5, 0.9, 0, 0.9, 1.0},
        {2.0, 1.5, 4, 1.3, 1.5},        {1.2, 1.15, 2, 1.0, 1.3},      {1.26, 1.3, 3, 1.15, 1.5},
        {1.0, 1.0, 1, 0.9, 1.15},       {0.9, 0.9, 0, 0.9, 1.0},       {1.5, 1.5, 4, 1.3, 1.5},
        {1e-9, 0.9, 0, 0.9, 1.0},       {1.07, 1.0, 1, 0.9, 1.15},     {1.08, 1.15, 2, 1.0, 1.3},
        {1e300, 1.5, 4, 1.3, 1.5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(UiScaleSetting::snap(row.x), row.snapped);
        EXPECT_EQ(UiScaleSetting::indexOf(row.x), row.index);
        EXPECT_EQ(UiScaleSetting::stepFor(row.x).value, row.snapped);
        EXPECT_EQ(UiScaleSetting::smaller(row.x), row.smaller);
        EXPECT_EQ(UiScaleSetting::larger(row.x), row.larger);
    }
}

TEST_F(UiScaleControllerTest, LoadAppliesAStoredChoiceWithoutWritingItBack)
{
    struct Row {
        std::optional<double> stored;
        double value;
        std::optional<double> userChoice;
    };
    // An unusable stored number counts as no choice, while a stored 1.0 is a real one, although
    // both show 1.0. Usable numbers are snapped first, so 7 is remembered as 1.5.
    const Row rows[] = {
        {std::nullopt, 1.0, std::nullopt}, {1.2, 1.15, 1.15},          {1.5, 1.5, 1.5},
        {1.0, 1.0, 1.0},                   {0, 1.0, std::nullopt},      {-2, 1.0, std::nullopt},
        {kNaN, 1.0, std::nullopt},         {kInf, 1.0, std::nullopt},   {7, 1.5, 1.5},
    };
    for (const Row &row : rows) {
        // -999 only labels the row without a stored value in a failure message.
        SCOPED_TRACE(row.stored ? *row.stored : -999);
        // The rows share one controller, so a load must also drop an earlier choice: the row with
        // 0 follows one that chose 1.0 and has to end with none.
        controller.load(row.stored);
        EXPECT_EQ(controller.value(), row.value);
        EXPECT_EQ(controller.userChoice(), row.userChoice);
        EXPECT_EQ(controller.defaultZoom(), 1.0);
    }
    EXPECT_TRUE(persisted.isEmpty());
}

TEST_F(UiScaleControllerTest, EveryChoiceIsSnappedAppliedAndKeptAndResetForgetsIt)
{
    QSignalSpy changes(&controller, &UiScaleController::valueChanged);
    controller.choose(1.26);
    EXPECT_EQ(controller.value(), 1.3);
    EXPECT_EQ(controller.userChoice(), 1.3);
    controller.choose(1.3); // the same value: kept again, no change to tell
    controller.increase();
    controller.increase(); // at Largest: stays, still kept
    EXPECT_EQ(controller.value(), 1.5);
    controller.choose(0.1);
    controller.decrease(); // at Small: stays, still kept
    EXPECT_EQ(controller.value(), 0.9);
    controller.reset();
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_EQ(controller.userChoice(), std::nullopt);
    // The hook is called for each of the seven actions, even where the value stays the same. The
    // signal list below has four entries, because the repeated 1.3, the increase at 1.5 and the
    // decrease at 0.9 change nothing.
    EXPECT_EQ(persisted, (QList<std::optional<double>>{1.3, 1.3, 1.5, 1.5, 0.9, 0.9, std::nullopt}));

    QList<double> values;
    for (const auto &change : changes)
        values.append(change.at(0).toDouble());
    EXPECT_EQ(values, (QList<double>{1.3, 1.5, 0.9, 1.0}));

    // The value is already 1.0, so loading nothing adds no fifth signal.
    controller.load(std::nullopt);
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_EQ(changes.size(), 4);
}

TEST_F(UiScaleControllerTest, AFailingHookDoesNotStopTheZoom)
{
    // The exception must not leave choose or reset, and the new value has to apply all the same.
    controller.setPersistenceHook([](std::optional<double>) { throw std::runtime_error("disk full"); });
    controller.choose(1.15);
    EXPECT_EQ(controller.value(), 1.15);
    controller.reset();
    EXPECT_EQ(controller.value(), 1.0);
    // Without a hook nothing is kept and nothing fails.
    controller.setPersistenceHook({});
    controller.increase();
    EXPECT_EQ(controller.value(), 1.15);
}

TEST(UiScalePersistenceTest, TheChoiceSurvivesARestartAndResetDeletesTheKey)
{
    test::TempDir dir;
    test::RecordingErrorSink errors;
    const QString boxFile = dir.path() + "/gsi_box" + FileKeyValueBox::kFileSuffix;
    // A file that can't be opened gives an empty object, the same answer as a file without keys.
    auto storedKeys = [&] {
        QFile file(boxFile);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    // The store writes behind: its files are read once it has flushed.
    auto flushed = [](StorageService &storage) {
        // flush only returns a future, so the caller has to wait for it before reading the file. A
        // false result means that the wait ran out.
        const QFuture<void> written = storage.flush();
        return test::waitUntil([&] { return written.isFinished(); });
    };
    // Start-up's wiring: the hook, then the stored value.
    auto start = [&](StorageService &storage, UiScaleController &zoom) {
        storage.initialize();
        // The hook refers to the store, which therefore must outlive its use. Installing it before
        // the load is harmless, since loading does not write the value back.
        zoom.setPersistenceHook([&storage](std::optional<double> value) { storage.setUiScale(value); });
        zoom.load(storage.uiScale());
    };
    {
        // Each block is one run of the program: the store and controller are destroyed at its end,
        // and the next block starts with nothing but the directory.
        StorageService storage(errors, {dir.path(), {}});
        UiScaleController zoom;
        start(storage, zoom);
        EXPECT_EQ(zoom.value(), 1.0);
        zoom.choose(1.3);
        ASSERT_TRUE(flushed(storage));
        EXPECT_EQ(storedKeys().value("ui_scale"), QJsonValue(1.3));
    }
    {
        StorageService storage(errors, {dir.path(), {}});
        UiScaleController zoom;
        start(storage, zoom);
        EXPECT_EQ(zoom.value(), 1.3);
        EXPECT_EQ(zoom.userChoice(), 1.3);
        // Removes the key instead of storing 1.0. A stored 1.0 would come back in the next run as
        // the user's own choice, which the last block rules out.
        zoom.reset();
        ASSERT_TRUE(flushed(storage));
        EXPECT_FALSE(storedKeys().contains("ui_scale")) << QJsonDocument(storedKeys()).toJson().constData();
    }
    {
        StorageService storage(errors, {dir.path(), {}});
        UiScaleController zoom;
        start(storage, zoom);
        EXPECT_EQ(zoom.value(), 1.0);
        EXPECT_EQ(zoom.userChoice(), std::nullopt);
    }
    EXPECT_TRUE(errors.errors.isEmpty());
}
