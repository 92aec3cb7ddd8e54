/*
 * Checks the voice preview button from press to outcome, with the real control calls talking to a
 * fake coach. A press runs the callback that button() passes in, which goes to
 * calls.previewCallout; the fake coach records the request, and the done callback brings success
 * or failure back to the button. A failure puts a snack bar into the shared window, so that is
 * where the tests look for it. Time limits move only through clock.advance, while waitUntil covers
 * the network traffic and queued events.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"

#include "core/services/coach/control/coach_control_calls.h"
#include "core/services/coach/recovery/coach_recovery.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include "../../../../data/datasources/remote/callouts_fakes.h"
#include "manual_clock.h"

#include <QTest>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// The preview button asking the fake coach through the real control calls.
class CalloutPreviewButtonTest : public test::CalloutsFakes {
protected:
    // Counts the previews recorded before this test asks for its own. With 3 earlier requests,
    // previews() returns allPreviews().mid(3), so its first entry is this test's first request.
    // The count must be taken before the first press.
    CalloutPreviewButtonTest() : m_earlier(allPreviews().size())
    {
        window.resize(800, 600);
        window.show();
    }

    // The window owns the returned button, and a test may still delete it earlier. The callback
    // captures the fixture, so it must not run once the fixture is gone.
    CalloutPreviewButton *button(const QString &text, bool compact = false)
    {
        auto *b = new CalloutPreviewButton(
            text, [this](const QString &t, std::function<void(bool)> done) { calls.previewCallout(t, done); },
            compact, CalloutPreviewButton::kDefaultIconSize, &window);
        b->move(20, 20);
        b->show();
        test::drainEvents();
        return b;
    }

    static QList<test::FakeCoachRequest> allPreviews()
    {
        QList<test::FakeCoachRequest> found;
        for (const test::FakeCoachRequest &r : s_bundle->recordedRequests())
            if (r.path == "/callout_preview")
                found.append(r);
        return found;
    }
    // The previews this test asked for: the fake coach serves the whole suite.
    QList<test::FakeCoachRequest> previews() const { return allPreviews().mid(m_earlier); }

    // The calls' 5 s limit and the snack bar's 4 s run on this clock.
    test::ManualClock clock;
    // Declared after the clock and before the calls: the override is in force when the calls are
    // built, and it ends before the clock it refers to is destroyed.
    test::ScopedClockOverride useClock{clock};
    LifecycleOnlyRecovery recovery{[](CoachLifecycle) {}};
    QStringList console;
    CoachControlCalls calls{coach, auth, recovery, [this](const QString &line) { console.append(line); }};
    // Declared after the calls so that it is destroyed first, taking its child buttons with it
    // while the calls used by their callbacks still exist.
    QWidget window;

private:
    qsizetype m_earlier;
};

} // namespace

TEST_F(CalloutPreviewButtonTest, APreviewSpeaksTheTrimmedTextOnceAtATime)
{
    s_bundle->stallAnswer("POST /callout_preview");
    CalloutPreviewButton *preview = button("  Stack the camp  ");
    EXPECT_TRUE(preview->canPreview());
    EXPECT_EQ(preview->label(), "Preview voice");
    EXPECT_EQ(preview->iconColor(), QRgb(0xFF8FA6C4));

    preview->button()->activate();
    EXPECT_TRUE(preview->isPlaying());
    EXPECT_EQ(preview->label(), "Playing\u2026");
    EXPECT_FALSE(preview->button()->isEnabled());
    EXPECT_EQ(preview->iconColor(), QRgb(0xFF7088A8));
    ASSERT_TRUE(test::waitUntil([&] { return previews().size() == 1; }));
    // Goes to the preview itself, because its inner button is disabled by now; the preview has to
    // refuse the second request on its own.
    preview->press(); // a second press while playing
    test::drainEvents();
    EXPECT_EQ(previews().size(), 1) << "nothing more is asked";
    EXPECT_EQ(previews().first().body, R"({"text":"Stack the camp"})");
    EXPECT_EQ(previews().first().headers.value("content-type").toString(), "application/json");

    // The coach never answers: the 5 s limit ends the preview.
    clock.advance(4999ms);
    // Lets a timer that is due too early fire before the check. The next millisecond brings the
    // total to 5000 ms and ends the preview.
    test::drainEvents();
    EXPECT_TRUE(preview->isPlaying());
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return !preview->isPlaying(); }));
    EXPECT_NE(AppSnackBar::shownIn(&window), nullptr);
}

TEST_F(CalloutPreviewButtonTest, TheCoachsAnswerEndsThePlayingAndAFailureShowsTheSnackBar)
{
    struct Case {
        int status;
        bool snackBar;
    };
    // Both answers end the playing state and enable the button again; only the 500 brings up a
    // snack bar.
    for (const Case c : {Case{200, false}, Case{500, true}}) {
        s_bundle->setAnswer("POST /callout_preview", c.status, "{}");
        CalloutPreviewButton *preview = button("Ward the rune", true);
        EXPECT_EQ(preview->button()->toolTip(), "Hear this callout");
        EXPECT_EQ(preview->button()->size(), QSize(32, 32));
        preview->button()->activate();
        ASSERT_TRUE(test::waitUntil([&] { return !preview->isPlaying(); })) << c.status;
        AppSnackBar *bar = AppSnackBar::shownIn(&window);
        EXPECT_EQ(bar != nullptr, c.snackBar) << c.status;
        if (bar) {
            EXPECT_EQ(bar->messageText()->text(), "Voice preview needs the coach running. Open the app with Dota or "
                                                  "check your voice settings.");
            bar->dismiss();
        }
        EXPECT_TRUE(preview->button()->isEnabled());
        delete preview;
        test::drainEvents();
    }
}

TEST_F(CalloutPreviewButtonTest, TheSnackBarGoesAfterFourSeconds)
{
    s_bundle->setAnswer("POST /callout_preview", 500, "{}");
    CalloutPreviewButton *preview = button("Ward the rune");
    preview->press();
    ASSERT_TRUE(test::waitUntil([&] { return AppSnackBar::shownIn(&window) != nullptr; }));
    // A guarded pointer, since the bar may be deleted once its time is up; the last wait accepts a
    // deleted bar as well as a hidden one.
    QPointer<AppSnackBar> bar = AppSnackBar::shownIn(&window);
    EXPECT_EQ(bar->displayDuration(), 4000ms);
    clock.advance(3999ms);
    test::drainEvents();
    EXPECT_TRUE(bar && bar->isVisible());
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return bar.isNull() || !bar->isVisible(); }));
}

TEST_F(CalloutPreviewButtonTest, ABlankTextCannotBePreviewedAndAClosedViewIsLeftAlone)
{
    CalloutPreviewButton *blank = button("   ");
    EXPECT_FALSE(blank->canPreview());
    EXPECT_FALSE(blank->button()->isEnabled());
    blank->press();
    EXPECT_FALSE(blank->isPlaying());
    blank->setText("Smoke");
    EXPECT_TRUE(blank->button()->isEnabled());

    // The coach fails after the view is gone.
    s_bundle->stallAnswer("POST /callout_preview");
    QPointer<CalloutPreviewButton> preview = button("Ward the rune");
    preview->press();
    // The request must have reached the coach before the view is deleted, otherwise no call would
    // be left in flight to outlive it.
    ASSERT_TRUE(test::waitUntil([&] { return previews().size() == 1; }));
    delete preview.data();
    clock.advance(5s);
    // Once no HTTP call is live and the queue is drained, a late outcome has had its chance to
    // raise a snack bar.
    ASSERT_TRUE(test::waitUntil([] { return HttpCall::liveCount() == 0; }));
    test::drainEvents();
    EXPECT_EQ(AppSnackBar::shownIn(&window), nullptr) << "no snack bar for a view that went away";

    coachDown();
    CalloutPreviewButton *offline = button("Ward the rune");
    offline->press();
    ASSERT_TRUE(test::waitUntil([&] { return !offline->isPlaying(); }));
    EXPECT_NE(AppSnackBar::shownIn(&window), nullptr);
    // Stops the test here when nothing was logged, because last() needs a non-empty list.
    ASSERT_FALSE(console.isEmpty());
    EXPECT_TRUE(console.last().startsWith("[Backend] callout preview error: ")) << console.last().toStdString();
}
