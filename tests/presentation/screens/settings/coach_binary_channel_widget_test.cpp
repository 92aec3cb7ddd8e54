/*
 * Drives the coach channel panel through its switch and checks what the user sees against what
 * lands in the store. Turning the switch asks a question first. A yes writes "staging" or
 * "production" under the track key, while a no, a failed write or a panel destroyed before the
 * answer leaves the stored value as it was. The fixture stands in for the question with a promise
 * that the test fulfils later, so the state between question and answer can be checked too. It
 * reads the box directly, so the checks do not depend on the panel's own view.
 */
#include "presentation/screens/settings/coach/coach_binary_channel_widget.h"

#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/storage_service.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "temp_dir.h"
#include "wait.h"

#include <QPromise>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

const QString kKey = QString::fromLatin1(CoachManifestSource::kTrackKey);
const QString kOnText = QStringLiteral("On. You receive experimental (staging) coach builds.");
const QString kOffText = QStringLiteral("Off. You receive stable (production) coach builds.");

// The panel over a store of in-memory boxes, with confirmations the test answers.
class CoachBinaryChannelWidgetTest : public test::MotionTest {
protected:
    // Instant animation is a static setting shared by all tests in the process, so the destructor
    // must switch it off again. Initializing the storage opens its boxes, and that is what fills
    // `box`; before this call it is null.
    CoachBinaryChannelWidgetTest()
    {
        AnimationTicker::setInstant(true);
        storage.initialize();
    }
    ~CoachBinaryChannelWidgetTest() override { AnimationTicker::setInstant(false); }

    std::unique_ptr<CoachBinaryChannelWidget> make(bool fakeConfirm = true)
    {
        CoachBinaryChannelWidget::Confirm confirm;
        // With fakeConfirm false the panel receives an empty function and opens its own dialog
        // instead, which the last test relies on.
        if (fakeConfirm)
            confirm = [this](QWidget *, const QString &body, const QString &title) {
                // The callback receives the body before the title, but the record is written as
                // "title | body".
                asked.append(title + QStringLiteral(" | ") + body);
                // Every question gets a new promise, left open until answer() is called. A
                // QPromise can be moved but not copied, hence the shared pointer.
                promise = std::make_shared<QPromise<bool>>();
                promise->start();
                return promise->future();
            };
        auto widget = std::make_unique<CoachBinaryChannelWidget>(storage, confirm);
        widget->resize(600, 120);
        return widget;
    }
    // Needs an open question. Dropping the promise afterwards makes a second answer without a new
    // question fail at the assertion, and draining the events lets the panel react before the test
    // goes on.
    void answer(bool confirmed)
    {
        ASSERT_TRUE(promise);
        promise->addResult(confirmed);
        promise->finish();
        promise.reset();
        test::drainEvents();
    }
    // Read from the box itself, past the storage service. An absent key gives nullopt, which is
    // different from a stored "production".
    std::optional<QJsonValue> stored() const { return box->get(kKey); }

    test::TempDir dir;
    test::RecordingErrorSink errors;
    test::InMemoryKeyValueBox *box = nullptr; // the store's update_settings box
    // The storage owns each box it opens, and `box` merely observes one of them. The members above
    // are declared first because the opening function uses them, and they also outlive the
    // storage.
    StorageService storage{errors, {dir.path(), [this](const QString &, const QString &name) {
                                        auto opened = std::make_unique<test::InMemoryKeyValueBox>(name);
                                        if (name == QLatin1String(StorageService::kUpdateSettingsBox))
                                            box = opened.get();
                                        return opened;
                                    }}};
    QStringList asked;
    std::shared_ptr<QPromise<bool>> promise;
};

// Just the word "staging", in whatever capitals, turns the switch on. An absent key, another word
// such as "beta" and a value that is no string (7) all count as production.
TEST_F(CoachBinaryChannelWidgetTest, TheSwitchShowsTheStoredTrackInAnyCapitals)
{
    struct Row {
        std::optional<QJsonValue> stored;
        bool on;
    };
    for (const Row &row :
         {Row{std::nullopt, false}, Row{QJsonValue(QStringLiteral("production")), false},
          Row{QJsonValue(QStringLiteral("staging")), true}, Row{QJsonValue(QStringLiteral("Staging")), true},
          Row{QJsonValue(QStringLiteral("beta")), false}, Row{QJsonValue(7), false}}) {
        // Cleared for each row, so that the first one really tests an absent key and no value
        // carries over.
        box->clear();
        if (row.stored)
            box->put(kKey, *row.stored);
        // Built after the value is in the box, so the switch shows what a newly opened panel finds
        // there.
        const auto widget = make();
        EXPECT_EQ(widget->isOn(), row.on) << (row.stored ? row.stored->toString().toStdString() : "absent");
        EXPECT_EQ(widget->toggle()->isOn(), row.on);
        EXPECT_EQ(widget->stateText()->text(), row.on ? kOnText : kOffText);
        EXPECT_EQ(widget->row()->titleText()->text(), QStringLiteral("Experimental coach builds"));
    }
    box->setFailReads(true);
    EXPECT_FALSE(make()->isOn()) << "unreadable: production";
    EXPECT_TRUE(errors.errors.isEmpty()) << "an unreadable track is not reported";
}

TEST_F(CoachBinaryChannelWidgetTest, ConfirmedChangesAreSavedAndCancelledOnesChangeNothing)
{
    auto widget = make();
    widget->toggle()->activate();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0),
              QStringLiteral("Get experimental coach builds? | You will receive experimental coach builds "
                             "before other players, for testing. They may be unstable. The change applies "
                             "the next time the app checks for a coach update, after a restart."));
    EXPECT_FALSE(widget->toggle()->isOn()) << "not before the answer";
    answer(false);
    EXPECT_FALSE(widget->isOn());
    EXPECT_FALSE(widget->toggle()->isOn());
    EXPECT_EQ(stored(), std::nullopt);
    // Counting writes also rules out that the old state was written back, which the stored value
    // alone might not reveal.
    EXPECT_EQ(box->writeCount(), 0);
    EXPECT_EQ(widget->result()->text(), std::nullopt);

    widget->toggle()->activate();
    answer(true);
    EXPECT_TRUE(widget->isOn());
    EXPECT_TRUE(widget->toggle()->isOn());
    EXPECT_EQ(widget->stateText()->text(), kOnText);
    EXPECT_EQ(stored(), QJsonValue(QStringLiteral("staging")));
    EXPECT_EQ(widget->result()->text(), QStringLiteral("Saved. Restart Kestrevan to apply."));
    EXPECT_NE(widget->result()->color(), widget->result()->style().error);

    widget->toggle()->activate();
    // The third question: one was cancelled, one confirmed, and this one asks to go back.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(2),
              QStringLiteral("Return to stable coach builds? | You will only receive validated production "
                             "coach builds."));
    answer(true);
    // Going back stores "production" explicitly; the key is not removed.
    EXPECT_EQ(stored(), QJsonValue(QStringLiteral("production")));
    EXPECT_FALSE(widget->toggle()->isOn());
    advance(2000);
    EXPECT_EQ(widget->result()->text(), std::nullopt) << "the line goes after 2 s";
}

TEST_F(CoachBinaryChannelWidgetTest, AFailedWriteShowsTheErrorAndKeepsTheSwitch)
{
    // Seeded before writes are made to fail, as this put uses the same box. The capital S shows
    // later that the entry was left untouched and not rewritten as "staging".
    box->put(kKey, QStringLiteral("Staging"));
    auto widget = make();
    box->setFailWrites(true);
    widget->toggle()->activate();
    answer(true);
    EXPECT_TRUE(widget->isOn());
    EXPECT_TRUE(widget->toggle()->isOn());
    EXPECT_EQ(widget->stateText()->text(), kOnText);
    EXPECT_EQ(stored(), QJsonValue(QStringLiteral("Staging")));
    EXPECT_EQ(widget->result()->text(), QStringLiteral("The setting was not saved. Try again."));
    EXPECT_EQ(widget->result()->color(), widget->result()->style().error);
    EXPECT_TRUE(errors.errors.isEmpty()) << "the row tells the user; nothing is reported";
}

TEST_F(CoachBinaryChannelWidgetTest, TheRealConfirmationAsksWithConfirmAndAPanelGoneMidQuestionWritesNothing)
{
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    auto widget = make(false);
    // The window becomes the parent while the unique_ptr still owns the panel, so the panel must
    // be destroyed first. Otherwise the window would delete it as a child and the pointer would
    // delete it again. Declaring the window first gives that order on an early return as well.
    widget->setParent(window.get());
    window->show();
    widget->toggle()->activate();
    test::drainEvents();
    auto *route = window->findChild<DialogRoute *>();
    ASSERT_NE(route, nullptr);
    auto *dialog = qobject_cast<SettingsDialog *>(route->dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("Get experimental coach builds?"));
    auto *confirm = dialog->findChild<CustomButton *>(QStringLiteral("settings-confirm-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Confirm"));
    confirm->activate();
    // The dialog's answer reaches the panel through the event loop, so the new state has to be
    // waited for.
    ASSERT_TRUE(test::waitUntil([&] { return widget->isOn(); }));
    EXPECT_EQ(stored(), QJsonValue(QStringLiteral("staging")));

    // The question is still open when the panel goes: nothing is written.
    widget->toggle()->activate();
    test::drainEvents();
    ASSERT_NE(window->findChild<DialogRoute *>(), nullptr);
    widget.reset();
    window.reset();
    test::drainEvents();
    // The open question was about switching off, so a late write would have left "production"
    // here.
    EXPECT_EQ(stored(), QJsonValue(QStringLiteral("staging")));
}

} // namespace
