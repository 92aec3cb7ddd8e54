// The lesson viewer on the host's real web view, against pages from a loopback server. Offscreen
// the engine loads pages, runs scripts and reports its loads, though it paints nothing.
#include "app/lazy_web_view.h"

#include "../presentation/lessons_service_stand_in.h"
#include "presentation/screens/lessons/lesson_viewer_screen.h"
#include "presentation/screens/lessons/viewer_loading_overlay.h"
#include "wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Before the application object exists: the engine's sandbox, which will not start as root, is off
// for this test process only. As in the application, nothing else is set up for the engine.
const bool kWebEngineTestSetUp = [] {
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

const QByteArray kWebEngineLessonPage = "<!doctype html><html><head><title>Lesson</title></head>"
                                        "<body><h1>Lane lesson</h1></body></html>";

class WebEngineViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lessons.server.route("GET", "/lesson.html",
                             HttpResponse::text(200, kWebEngineLessonPage).header("Content-Type", "text/html"));
        lessons.server.route("GET", "/denied.html",
                             HttpResponse::text(403, "denied").header("Content-Type", "text/html"));
    }

    LessonViewerScreen &open(const QString &viewerUrl)
    {
        LessonViewerServices services;
        services.lessons = lessons.provider.get();
        services.webView = &webView;
        services.allowLoopbackHttp = true;
        screen = std::make_unique<LessonViewerScreen>(kLessonMatchId, viewerUrl, std::move(services));
        screen->resize(1280, 800);
        screen->show();
        return *screen;
    }

    ManualClock clock; // the lessons service's polls only; the viewer runs on the process clock
    LessonsServiceStandIn lessons{clock};
    // The module as the application loads it, from the build folder.
    host::LazyWebView webView{QStringLiteral(KESTREVAN_WEBENGINE_MODULE_DIR)};
    std::unique_ptr<LessonViewerScreen> screen;
};

TEST_F(WebEngineViewTest, APageReachesCompleteAndTheOverlayGoes)
{
    ASSERT_TRUE(kWebEngineTestSetUp);
    const QUrl page = lessons.server.url(QStringLiteral("/lesson.html"));
    open(page.toString());
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }, 60s));
    EXPECT_FALSE(screen->error()) << screen->error().value_or(QString()).toStdString();
    EXPECT_FALSE(screen->overlay()->isVisible());
    EXPECT_NE(screen->webViewWidget(), nullptr);

    // The probe the screen polls with, run in its own world, reads the page's ready state.
    QWidget host;
    platform::WebPageCallbacks callbacks;
    callbacks.navigation = [](const platform::WebNavigation &) { return platform::NavigationDecision::Allow; };
    const std::unique_ptr<platform::WebPage> probe = webView.createPage(&host, std::move(callbacks));
    probe->load(page);
    QString state;
    bool pending = false;
    EXPECT_TRUE(waitUntil(
        [&] {
            if (!pending) {
                pending = true;
                probe->evaluate(LessonViewerScreen::kReadyStateScript, &host, [&](const std::optional<QVariant> &r) {
                    pending = false;
                    if (r)
                        state = r->toString();
                });
            }
            return state == QLatin1String("complete");
        },
        60s))
        << state.toStdString();
}

TEST_F(WebEngineViewTest, AMainFrame403RenewsThePage)
{
    const QString fresh = lessons.server.url(QStringLiteral("/lesson.html")).toString();
    lessons.answerAvailability(readyLessonDocument(fresh));
    open(lessons.server.url(QStringLiteral("/denied.html")).toString());
    ASSERT_TRUE(waitUntil([&] { return screen->httpRefreshes() == 1; }, 60s))
        << screen->error().value_or(QString()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return screen->currentUrl() == fresh; }));
    EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }, 60s));
    EXPECT_FALSE(screen->error());
}

TEST(LazyWebViewTest, AMissingModuleGivesNoPage)
{
    host::LazyWebView missing(QStringLiteral("/nonexistent/kestrevan"));
    QWidget parent;
    EXPECT_EQ(missing.createPage(&parent, {}), nullptr);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.createPage(&parent, {}), nullptr) << "and it does not try again";
}

} // namespace
