#include "presentation/screens/lessons/lesson_viewer_screen.h"

#include "../../lessons_service_stand_in.h"
#include "fake_web_view.h"
#include "presentation/screens/lessons/coming_soon_dialog.h"
#include "presentation/screens/lessons/lesson_back_chip.h"
#include "presentation/screens/lessons/lesson_error_panel.h"
#include "presentation/screens/lessons/viewer_loading_overlay.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/display/display_text.h"
#include "recording_url_launcher.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

using platform::NavigationDecision;

// Https and without signature parameters, so the screen loads it directly with no renewal first.
// Its scheme, host and port are also the origin that the navigation cases are compared with.
const QString kLessonViewerPage = QStringLiteral("https://lessons.example.test/v/7000000001/lesson.html");

// Member order matters: the clock comes before the override and the service that are built on it,
// and the screen comes last so that it is destroyed first, while the fakes whose addresses it was
// given still exist.
class LessonViewerScreenTest : public ::testing::Test {
protected:
    // A signed page URL whose expiry is `secondsLeft` from now.
    QString signedPage(qint64 secondsLeft, const QString &page = kLessonViewerPage) const
    {
        // Taken from the manual clock, so the expiry doesn't depend on when the test runs. The
        // conversion to UTC is needed because the Z in the format below is a quoted literal and
        // converts nothing.
        const QDateTime now = clock.wallNow().toUTC();
        // The arguments fill only the literal, not the page, since the call binds tighter than the
        // plus. A page URL with percent escapes therefore passes through untouched.
        return page + QStringLiteral("?X-Goog-Date=%1&X-Goog-Expires=%2&X-Goog-Signature=s3cr3t")
                          .arg(now.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")))
                          .arg(secondsLeft);
    }

    // Builds a new screen around the fixture's fakes and returns once pending events have run, so
    // a page that needs no renewal already exists. The fakes are shared by all screens a test
    // opens, so counters carry over unless the test clears them.
    LessonViewerScreen &open(const QString &viewerUrl)
    {
        LessonViewerServices services;
        services.lessons = lessons.provider.get();
        services.webView = &web;
        services.launcher = &launcher;
        // Reads the fixture's flag at the time of the call, which lets a test change it after the
        // screen is open.
        services.canGoBack = [this] { return canGoBack; };
        services.goBack = [this] { ++backs; };
        services.go = [this](const QString &location) { wentTo << location; };
        services.lifecycle = &lifecycle;
        services.clock = &clock;
        screen = std::make_unique<LessonViewerScreen>(kLessonMatchId, viewerUrl, std::move(services));
        screen->resize(1280, 800);
        screen->show();
        drainEvents();
        return *screen;
    }

    // Opens on a page that loads at once.
    FakeWebPage &openLoaded()
    {
        // No wait is needed here, as an unsigned https address is loaded without asking the
        // service. The load has only begun: the screen stays in its loading state until the test
        // reports an end.
        open(kLessonViewerPage);
        EXPECT_NE(web.page(), nullptr);
        return *web.page();
    }

    // Serves `json` as the next renewal and waits for the screen to apply it.
    void renewWith(const QByteArray &json)
    {
        lessons.answerAvailability(json);
        const int before = lessons.availabilityFetches();
        ASSERT_TRUE(waitUntil([&] { return lessons.availabilityFetches() > before; }));
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() || screen->error(); }));
    }

    // Reads the visible panel and not the stored error, so a test also notices an error that was
    // recorded but never shown. An empty string means that no panel is visible.
    QString errorShown() const
    {
        return screen->errorPanel()->isVisible() ? screen->errorPanel()->message()->text() : QString();
    }

    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    LessonsServiceStandIn lessons{clock};
    FakeWebView web;
    RecordingUrlLauncher launcher;
    AppLifecycle lifecycle;
    bool canGoBack = false;
    int backs = 0;
    QStringList wentTo;
    std::unique_ptr<LessonViewerScreen> screen;
};

TEST_F(LessonViewerScreenTest, AnEmptyUrlRenewsAtOnceUnderTheOverlayWithNoPageUntilOneComes)
{
    // Holding the answer back opens a gap between the request and its reply, in which the state
    // before any page exists can be checked.
    lessons.server.route("GET", lessonsAvailabilityPath(), [&](const HttpRequest &) {
        HttpResponse answer = HttpResponse::json(200, readyLessonDocument(kLessonViewerPage));
        answer.delay = 1s; // held on the manual clock
        return answer;
    });
    open(QString());
    // The request goes out through the event loop, so its arrival has to be awaited before the
    // loading state is checked.
    ASSERT_TRUE(waitUntil([&] { return lessons.availabilityFetches() == 1; }));
    EXPECT_TRUE(screen->isLoading());
    EXPECT_TRUE(screen->overlay()->isVisible());
    EXPECT_FALSE(screen->overlay()->progressText()->isVisible());
    EXPECT_EQ(web.pagesCreated(), 0);
    EXPECT_FALSE(screen->currentUrl());

    // Releases the held answer. The overlay must outlast it, because the renewal only supplies an
    // address and the page itself still has to load, now with the load timeout running.
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return web.page() != nullptr; }));
    EXPECT_EQ(web.page()->loads(), QList<QUrl>{QUrl(kLessonViewerPage)});
    // The number follows renewals and not pages: it is 1 here for the very first page, and also 1
    // after the first renewal of a screen that had already loaded one.
    EXPECT_EQ(screen->webViewGeneration(), 1);
    EXPECT_TRUE(screen->overlay()->isVisible());
    EXPECT_TRUE(screen->isLoadTimeoutArmed());
}

TEST_F(LessonViewerScreenTest, RenewsASignedUrlThatExpiresWithinFiveMinutes)
{
    struct Case {
        qint64 secondsLeft;
        bool renews;
    };
    // The two cases sit on either side of the limit: 240 s left is under 300 s and renews before
    // any page is made, while 360 s left loads the signed address as given.
    for (const Case c : {Case{4 * 60, true}, Case{6 * 60, false}}) {
        lessons.answerAvailability(readyLessonDocument(QStringLiteral("https://lessons.example.test/fresh.html")));
        // Empties the request log so that the fetch counts below belong to this case alone.
        // Without it the second case would see the first one's fetch where it expects none.
        lessons.server.clearLog();
        const QString initial = signedPage(c.secondsLeft);
        open(initial);
        if (c.renews) {
            ASSERT_TRUE(waitUntil([&] { return web.page() != nullptr; })) << c.secondsLeft;
            EXPECT_EQ(web.page()->loads(), QList<QUrl>{QUrl(QStringLiteral("https://lessons.example.test/fresh.html"))});
            EXPECT_EQ(lessons.availabilityFetches(), 1);
        } else {
            // Checked without waiting, since a still valid address must be loaded as part of
            // opening.
            ASSERT_NE(web.page(), nullptr);
            EXPECT_EQ(web.page()->loads(), QList<QUrl>{QUrl(initial)});
            // Gives a renewal that was wrongly queued the chance to show itself before the count
            // is checked.
            drainEvents();
            EXPECT_EQ(lessons.availabilityFetches(), 0);
        }
        screen.reset();
    }
}

TEST_F(LessonViewerScreenTest, ShowsProgressInStepsOfFiveAndHidesTheOverlayAtAHundred)
{
    FakeWebPage &page = openLoaded();
    struct Step {
        int reported;
        int shown;
    };
    // Progress is rounded down to a multiple of five: 7 shows 5%, 12 shows 10% and 99 shows 95%,
    // so a nearly finished load never reads as 100%. The repeated 12 checks that a report within
    // the same step changes nothing.
    for (const Step step : {Step{7, 5}, Step{12, 10}, Step{12, 10}, Step{99, 95}}) {
        page.reportProgress(step.reported);
        EXPECT_EQ(screen->progress(), step.shown) << step.reported;
        EXPECT_EQ(screen->overlay()->progressText()->text(), QString::number(step.shown) + "%");
        EXPECT_TRUE(screen->overlay()->progressText()->isVisible());
    }
    page.reportProgress(100);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_FALSE(screen->overlay()->isVisible());
    EXPECT_TRUE(web.page()->widget()->isVisible());
}

// The message uses the best clue there is: the last ready state, the percentage reached, or
// neither. Each case opens its own screen, so a clue from one can't leak into the next.
TEST_F(LessonViewerScreenTest, TheWatchdogNamesWhereTheLoadStopped)
{
    struct Case {
        int progress;
        QString readyState;
        QString error;
    };
    const Case cases[] = {
        {0, "interactive", "The review stopped loading (page: interactive). Check your connection and try again."},
        {40, "", "The review stopped loading at 40%. Check your connection and try again."},
        {0, "", "The review stopped loading. Check your connection and try again."},
    };
    for (const Case &c : cases) {
        FakeWebPage &page = openLoaded();
        if (c.progress)
            page.reportProgress(c.progress);
        // The screen asks the page for its ready state once per poll interval, so one interval has
        // to pass before there is a script to answer.
        if (!c.readyState.isEmpty()) {
            clock.advance(LessonViewerScreen::kReadyPollInterval);
            page.answerScripts(QVariant(c.readyState));
            EXPECT_EQ(page.scripts().value(0), QStringLiteral("document.readyState"));
        }
        // 45 s without any sign of progress, counted from the last one.
        clock.advance(LessonViewerScreen::kLoadTimeout - 1ms);
        // One millisecond short of the limit nothing may have happened yet. In the first case a
        // poll interval had already passed before the "interactive" answer, so this also shows
        // that the answer restarted the countdown; counted from opening, the limit would be over
        // by now.
        EXPECT_FALSE(screen->error()) << c.error.toStdString();
        clock.advance(1ms);
        EXPECT_EQ(errorShown(), c.error);
        // The timeout must end the poll as well, or later answers would reach a load that has
        // already been given up.
        EXPECT_FALSE(screen->isReadyPollRunning());
        EXPECT_FALSE(screen->overlay()->isVisible());
        EXPECT_TRUE(screen->errorPanel()->hint()->isVisible());
        screen.reset();
    }
}

TEST_F(LessonViewerScreenTest, TheReadyStateCompleteEndsTheLoadAndAFailedEvaluationIsIgnored)
{
    FakeWebPage &page = openLoaded();
    clock.advance(LessonViewerScreen::kReadyPollInterval);
    // An empty answer stands for a script that could not be evaluated. It neither ends the load
    // nor stops the poll, which asks again after the next interval.
    page.answerScripts(std::nullopt);
    EXPECT_TRUE(screen->isLoading());
    clock.advance(LessonViewerScreen::kReadyPollInterval);
    // "complete" finishes the load without a progress report of 100, and both timers have to stop
    // with it; a timeout left armed could later put an error over a finished page.
    page.answerScripts(QVariant(QStringLiteral("complete")));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_FALSE(screen->isReadyPollRunning());
    EXPECT_FALSE(screen->isLoadTimeoutArmed());
    EXPECT_FALSE(screen->overlay()->isVisible());
}

// Hiding pauses only the poll, while the load timeout stays armed. Polls missed during the 5 s are
// not made up for: one interval after resuming there is exactly one script.
TEST_F(LessonViewerScreenTest, TheReadinessPollPausesWhileTheWindowIsHidden)
{
    FakeWebPage &page = openLoaded();
    lifecycle.setState(LifecycleState::Hidden);
    clock.advance(5s);
    EXPECT_EQ(page.scripts().size(), 0);
    EXPECT_TRUE(screen->isLoadTimeoutArmed());
    lifecycle.setState(LifecycleState::Resumed);
    clock.advance(LessonViewerScreen::kReadyPollInterval);
    EXPECT_EQ(page.scripts().size(), 1);
}

// Two renewals are allowed for HTTP errors on the lesson's own page. The first and second 403 each
// fetch a new address and replace the page; the third goes straight to the error panel.
TEST_F(LessonViewerScreenTest, MainFrameHttpErrorsRenewTwiceThenShowTheStatus)
{
    openLoaded();
    for (int renewal = 1; renewal <= 2; ++renewal) {
        const QString next = QStringLiteral("https://lessons.example.test/renewed-%1.html").arg(renewal);
        // Set before the error is reported, because that report is what sets off the fetch.
        lessons.answerAvailability(readyLessonDocument(next));
        web.page()->reportHttpError(web.page()->loads().value(0), true, 403);
        // The old page can still be current, or no page at all, until the answer is applied, so
        // the wait looks for the new address and not just for a page.
        ASSERT_TRUE(waitUntil([&] { return web.page() && web.page()->loads().value(0) == QUrl(next); }));
        EXPECT_EQ(screen->httpRefreshes(), renewal);
        EXPECT_EQ(screen->webViewGeneration(), renewal);
    }
    // A sub-frame's error and a replay page's are not the lesson's.
    web.page()->reportHttpError(QUrl("https://lessons.example.test/frame.html"), false, 500);
    // Upper case must not keep a replay page from being recognised. Both allowed renewals are
    // spent at this point, so if either of these two reports counted, the panel would appear at
    // once.
    web.page()->reportHttpError(QUrl("https://lessons.example.test/REPLAY.HTML"), true, 404);
    EXPECT_FALSE(screen->error());

    web.page()->reportHttpError(web.page()->loads().value(0), true, 403);
    EXPECT_EQ(errorShown(), "This review link could not be opened (HTTP 403). Try again in a moment.");
    // Still two, so the last error caused no further fetch. The page is also taken down, which
    // leaves no web view under the panel.
    EXPECT_EQ(lessons.availabilityFetches(), 2);
    EXPECT_EQ(screen->webViewWidget(), nullptr);
}

// A lesson still being generated ends in an error with a retry button, not in a longer wait. The
// renewal count stays at 1 across the retry, so pressing the button neither uses up nor restores
// the allowance for HTTP errors.
TEST_F(LessonViewerScreenTest, ARenewalThatIsStillGeneratingSaysSoAndRetryRenewsAgainKeepingTheCount)
{
    openLoaded();
    lessons.answerAvailability(R"({"status":"generating","stage_label":"Reading the replay"})");
    web.page()->reportHttpError(web.page()->loads().value(0), true, 500);
    ASSERT_TRUE(waitUntil([&] { return screen->error().has_value(); }));
    EXPECT_EQ(errorShown(), LessonViewerScreen::kGenerating);
    EXPECT_EQ(screen->httpRefreshes(), 1);

    lessons.answerAvailability(readyLessonDocument(QStringLiteral("https://lessons.example.test/retry.html")));
    // The panel gives way to the overlay straight away, before the new answer has arrived.
    screen->errorPanel()->retryButton()->activate();
    EXPECT_FALSE(screen->errorPanel()->isVisible());
    EXPECT_TRUE(screen->overlay()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return web.page() && web.page()->loads().value(0).path() == "/retry.html"; }));
    EXPECT_EQ(screen->httpRefreshes(), 1);
    EXPECT_EQ(lessons.availabilityFetches(), 2);
}

TEST_F(LessonViewerScreenTest, RenewalsWithoutAPageEndInTheirError)
{
    struct Case {
        QByteArray json;
        QString error;
    };
    // A message from the service wins over the built-in text, and "expired" without one falls back
    // to the expired text. A status with no page, or a ready lesson whose address isn't https,
    // counts as unavailable.
    const Case cases[] = {
        {R"({"status":"expired","message":"Too old for a lesson."})", "Too old for a lesson."},
        {R"({"status":"expired"})", LessonViewerScreen::kExpired},
        {R"({"status":"requestable"})", LessonViewerScreen::kUnavailable},
        // Never loaded: the page must come over https.
        {readyLessonDocument(QStringLiteral("http://lessons.example.test/a.html")), LessonViewerScreen::kUnavailable},
        {readyLessonDocument(QStringLiteral("file:///etc/passwd")), LessonViewerScreen::kUnavailable},
    };
    for (const Case &c : cases) {
        lessons.answerAvailability(c.json);
        open(QString());
        ASSERT_TRUE(waitUntil([&] { return screen->error().has_value(); })) << c.json.toStdString();
        EXPECT_EQ(errorShown(), c.error);
        // The hint belongs to loads that stalled, as in the watchdog test, and is left out when
        // the service had no page to give.
        EXPECT_FALSE(screen->errorPanel()->hint()->isVisible());
        EXPECT_EQ(web.pagesCreated(), 0);
        screen.reset();
    }
}

// The same https rule applies to the address passed in as to a renewed one, and the loopback host
// gets no exception. The error is up as soon as the screen has opened, and no page is created at
// any point.
TEST_F(LessonViewerScreenTest, NeverLoadsAViewerUrlThatIsNotHttps)
{
    for (const QString &url : {QStringLiteral("file:///home/user/lesson.html"), QStringLiteral("javascript:alert(1)"),
                              QStringLiteral("http://lessons.example.test/lesson.html"),
                              QStringLiteral("http://127.0.0.1:8080/lesson.html")}) {
        open(url);
        EXPECT_EQ(errorShown(), LessonViewerScreen::kUnavailable) << url.toStdString();
        EXPECT_EQ(web.pagesCreated(), 0);
        screen.reset();
    }
}

TEST_F(LessonViewerScreenTest, WithoutTheWebViewTheReviewIsUnavailable)
{
    FakeWebView unavailable(false);
    // The address is a valid https one, so the missing web view is the only reason left for the
    // error. Services that this path doesn't need stay unset.
    LessonViewerServices services;
    services.webView = &unavailable;
    services.clock = &clock;
    screen = std::make_unique<LessonViewerScreen>(kLessonMatchId, kLessonViewerPage, std::move(services));
    screen->show();
    drainEvents();
    EXPECT_EQ(errorShown(), LessonViewerScreen::kUnavailable);
    EXPECT_EQ(unavailable.pagesCreated(), 0);
}

TEST_F(LessonViewerScreenTest, MainFrameLoadErrorsShowThePanelUnlessTheyAreCancellations)
{
    struct Case {
        std::optional<bool> mainFrame;
        QString description;
        QString type;
        bool shown;
    };
    // Only an error known to be the main frame's is shown; an unknown frame is treated like a
    // sub-frame. A cancellation is recognised by its description or by its type alone, which is
    // why one case pairs "odd" with CancelledError.
    const Case cases[] = {
        {true, "net::ERR_CONNECTION_REFUSED", "ConnectionErrorDomain", true},
        {true, "net::ERR_ABORTED", "InternalErrorDomain", false},
        {true, "Load cancelled", "InternalErrorDomain", false},
        {true, "odd", "CancelledError", false},
        {false, "net::ERR_CONNECTION_REFUSED", "ConnectionErrorDomain", false},
        {std::nullopt, "net::ERR_CONNECTION_REFUSED", "ConnectionErrorDomain", false},
    };
    for (const Case &c : cases) {
        FakeWebPage &page = openLoaded();
        page.reportLoadError(QUrl(kLessonViewerPage), c.mainFrame, c.description, c.type);
        EXPECT_EQ(errorShown(), c.shown ? LessonViewerScreen::kFailedToLoad : QString()) << c.description.toStdString();
        screen.reset();
    }
}

// A stop without an error counts as a finished load: the timeout is disarmed and no panel appears.
TEST_F(LessonViewerScreenTest, LoadStoppedEndsTheLoad)
{
    FakeWebPage &page = openLoaded();
    page.reportLoadStopped();
    EXPECT_FALSE(screen->isLoading());
    EXPECT_FALSE(screen->isLoadTimeoutArmed());
    EXPECT_FALSE(screen->error());
}

TEST_F(LessonViewerScreenTest, KeepsThePageOnItsOrigin)
{
    struct Case {
        const char *url; // "" : no URL
        bool mainFrame;
        bool userInitiated;
        NavigationDecision decision;
        bool opensBrowser;
    };
    // Scheme, host and port must all match, so plain http or port 8443 on the same host is
    // refused. A refused web address opens in the browser only if the user started the navigation,
    // and mailto is not passed on even then. Data and blob content is let through in sub-frames,
    // but data can't replace the lesson itself.
    const Case cases[] = {
        {"https://lessons.example.test/v/other.html", true, true, NavigationDecision::Allow, false},
        {"https://elsewhere.example/page", true, true, NavigationDecision::Cancel, true},
        {"http://lessons.example.test/v/other.html", true, true, NavigationDecision::Cancel, true},
        {"https://lessons.example.test:8443/v/other.html", true, true, NavigationDecision::Cancel, true},
        {"https://elsewhere.example/page", true, false, NavigationDecision::Cancel, false},
        {"mailto:coach@example.test", true, true, NavigationDecision::Cancel, false},
        {"about:blank", true, false, NavigationDecision::Allow, false},
        {"about:blank", false, false, NavigationDecision::Allow, false},
        {"data:text/html,hi", true, false, NavigationDecision::Cancel, false},
        {"data:text/html,hi", false, false, NavigationDecision::Allow, false},
        {"blob:https://lessons.example.test/1", false, false, NavigationDecision::Allow, false},
        {"", true, false, NavigationDecision::Cancel, false},
    };
    FakeWebPage &page = openLoaded();
    for (const Case &c : cases) {
        // The launcher keeps every address it is given, so it is emptied to compare each case with
        // its own navigation only.
        launcher.opened.clear();
        const QString text = QString::fromLatin1(c.url);
        // An empty entry is passed as no URL at all, which is refused, and not as an empty QUrl.
        const std::optional<QUrl> url = text.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(text));
        EXPECT_EQ(page.navigate(url, c.mainFrame, c.userInitiated), c.decision) << c.url << " " << c.mainFrame;
        EXPECT_EQ(launcher.opened, c.opensBrowser ? QList<QUrl>{QUrl(text)} : QList<QUrl>{}) << c.url;
    }
    // After all the refusals the first page is still there and visible: cancelling a navigation
    // must not reload the lesson or raise an error.
    EXPECT_EQ(web.pagesCreated(), 1);
    EXPECT_FALSE(screen->error());
    EXPECT_TRUE(page.widget()->isVisible());
}

TEST_F(LessonViewerScreenTest, AReplayLinkShowsComingSoonAndItsCancellationShowsNoPanel)
{
    FakeWebPage &page = openLoaded();
    const QUrl replay("https://lessons.example.test/v/REPLAY.HTML");
    EXPECT_EQ(page.navigate(replay), NavigationDecision::Cancel);
    auto *dialog = screen->findChild<ComingSoonDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(page.loads().size(), 1);
    EXPECT_TRUE(launcher.opened.isEmpty());

    // The cancelled navigation comes back as a main-frame load error. Showing it would cover a
    // lesson that is still intact, behind a dialog that has already explained the click.
    page.reportLoadError(replay, true, "net::ERR_BLOCKED_BY_CLIENT", "InternalErrorDomain");
    EXPECT_FALSE(screen->error());
    dialog->gotItButton()->activate();
    // Waits because the dialog may outlive the click for a few events.
    EXPECT_TRUE(waitUntil([&] { return screen->findChild<ComingSoonDialog *>() == nullptr; }));
}

// With no history to step through, the chip goes to the analysis of the lesson's match. The flag
// changes after the screen is open, so the answer has to be asked for at each press and not
// remembered.
TEST_F(LessonViewerScreenTest, BackStepsThroughTheHistoryElseToTheMatchAnalysis)
{
    openLoaded();
    screen->backChip()->activate();
    EXPECT_EQ(wentTo, QStringList{"/postgame-game-analysis/7000000001"});
    EXPECT_EQ(backs, 0);
    canGoBack = true;
    screen->backChip()->activate();
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(wentTo.size(), 1);
}

// The page and the overlay both fill the whole window, with the back chip lying on top at a fixed
// offset. After the resize the page must already have its new size, with no wait in between.
TEST_F(LessonViewerScreenTest, LaysItsLayersOutInTheWindowsSize)
{
    openLoaded();
    EXPECT_EQ(screen->layerBox(), QRect(0, 0, 1280, 800));
    EXPECT_EQ(web.page()->widget()->geometry(), QRect(0, 0, 1280, 800));
    EXPECT_EQ(screen->overlay()->geometry(), QRect(0, 0, 1280, 800));
    EXPECT_EQ(screen->backChip()->pos(), QPoint(12, 10));
    EXPECT_TRUE(screen->backChip()->isVisible());
    screen->resize(1440, 900);
    EXPECT_EQ(web.page()->widget()->geometry(), QRect(0, 0, 1440, 900));
}

} // namespace
