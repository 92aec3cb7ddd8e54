/*
 * Drives the lesson banner through a scripted lessons service and checks which panel it shows for
 * each answer. The fixture's show() builds the banner on the shared provider and records the
 * locations it asks to open, while requestBannerFor() scripts the availability answer first and
 * then waits for the request panel. Answers have to be scripted before the banner is shown,
 * because show() sets off the load. The quota and stage texts are also checked directly on
 * hand-made results, and the last two tests build the cinematic panel from a model, with no
 * service involved.
 */
#include "presentation/widgets/pga_v3/lesson_banner/pga_lesson_banner.h"

#include "../../lessons_service_stand_in.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"
#include "presentation/widgets/pga_v3/lesson_banner/banner_skeleton.h"
#include "presentation/widgets/pga_v3/lesson_banner/cinematic_banner.h"
#include "presentation/widgets/pga_v3/lesson_banner/lesson_tag.h"
#include "presentation/widgets/pga_v3/lesson_banner/map_panel.h"
#include "presentation/widgets/pga_v3/lesson_banner/request_banner.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;
using kestrevan::pga_lesson::CinematicBanner;
using kestrevan::pga_lesson::RequestBanner;

namespace {

const QString kBannerViewerPage = QStringLiteral("https://lessons.example.test/v/lesson.html?X-Goog-Signature=abc");

// A second show() replaces the banner and destroys the old one, so a reference taken from an
// earlier call must not be used after it.
class PgaLessonBannerTest : public ::testing::Test {
protected:
    PgaLessonBanner &show(const QString &role = QStringLiteral("carry"))
    {
        PgaLessonBannerServices services;
        // The banner gets a bare pointer. The provider stays owned by lessons, which therefore has
        // to outlive the banner.
        services.lessons = lessons.provider.get();
        services.open = [this](const QString &location, const QVariantMap &extra) { opened.append({location, extra}); };
        banner = std::make_unique<PgaLessonBanner>(kLessonMatchId, role, std::move(services));
        banner->resize(1100, 240);
        banner->show();
        return *banner;
    }

    // Shows the banner on `json` and waits for the request banner.
    RequestBanner &requestBannerFor(const QByteArray &json, int status = 200)
    {
        lessons.answerAvailability(json, status);
        show();
        // The answer arrives asynchronously, and the cast yields null for as long as current() is
        // empty or some other panel.
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<RequestBanner *>(banner->current()) != nullptr; }));
        return *qobject_cast<RequestBanner *>(banner->current());
    }

    // Declaration order matters here: the override and the service both take a reference to the
    // clock, and members are destroyed in reverse, so the banner goes before the provider it
    // points to.
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    LessonsServiceStandIn lessons{clock};
    std::unique_ptr<PgaLessonBanner> banner;
    QList<std::pair<QString, QVariantMap>> opened;
};

// Start and end are in seconds, so the default window of 0 to 600 covers the first ten minutes.
LessonReviewModel lessonReview(qint64 lessons, QList<LessonMoment> moments = {}, qint64 start = 0, qint64 end = 600)
{
    return LessonReviewModel{QStringLiteral("complete"), kBannerViewerPage, lessons, std::move(moments), start, end};
}

TEST_F(PgaLessonBannerTest, OffersLessonsForCarriesAndUnknownRolesOnly)
{
    lessons.answerAvailability(R"({"status":"requestable"})");
    struct Case {
        QString role;
        bool shown;
    };
    // An empty role counts as unknown and still gets the offer, whereas mid gets neither a panel
    // nor a fetch.
    const Case cases[] = {{"Carry", true}, {"", true}, {"pos1", true}, {"safelane", true}, {"mid", false}};
    for (const Case &c : cases) {
        // Without this the fetches of the earlier rounds would still be counted when the mid round
        // expects zero.
        lessons.server.clearLog();
        // Switching the account away and back makes each round start unloaded. Otherwise a later
        // round could show its request panel at once and the skeleton check would fail.
        lessons.provider->updateAuth(QStringLiteral("tok-2"), QString()); // forgets what was loaded
        lessons.provider->updateAuth(QStringLiteral("tok-1"), kLessonSteamId);
        show(c.role);
        if (c.shown) {
            EXPECT_EQ(banner->currentKey(), "skeleton") << c.role.toStdString();
            EXPECT_TRUE(waitUntil([&] { return banner->currentKey() == "request_" + kLessonMatchId; }));
        } else {
            // Gives queued work a chance to run first, so that the absence checks below would
            // notice a panel or fetch that turned up late.
            drainEvents();
            EXPECT_EQ(banner->current(), nullptr);
            EXPECT_EQ(banner->sizeHint().height(), 0);
            EXPECT_EQ(lessons.availabilityFetches(), 0);
        }
        // The old banner has to be gone before the next round switches the account, or it could
        // react to the switch and add fetches of its own.
        banner.reset();
    }
}

TEST_F(PgaLessonBannerTest, AnUnreachableServiceStillOffersALessonWithoutAQuota)
{
    // A 400 answer is reported as Unreachable, not as a refusal, so the user can still press the
    // button.
    RequestBanner &request = requestBannerFor(R"({"error":"bad"})", 400);
    EXPECT_EQ(request.result().availability, LessonAvailability::Unreachable);
    EXPECT_EQ(request.description()->text(), RequestBanner::kOffer);
    ASSERT_NE(request.button(), nullptr);
    EXPECT_EQ(request.button()->text(), "Request lane lesson");
    EXPECT_FALSE(request.quota()->isVisible());
    // Each notification reloads an unreachable match until the provider gives up on it.
    EXPECT_TRUE(waitUntil([&] {
        // Both conditions are needed: the count says that the retries are used up, and isLoading()
        // that the last one has finished, so the test doesn't end in the middle of a load.
        return lessons.provider->unreachableCount(kLessonMatchId) >= LessonsProvider::kMaxUnreachableLoads
            && !lessons.provider->isLoading(kLessonMatchId);
    }));
    drainEvents();
}

TEST_F(PgaLessonBannerTest, TheQuotaLine)
{
    struct Case {
        std::optional<qint64> used;
        std::optional<qint64> limit;
        std::optional<QString> period;
        std::optional<QString> text;
    };
    // An absent used count reads as 0 and an absent period as "this month". Without a limit there
    // is no text at all, even if the used count is known.
    const Case cases[] = {
        {std::nullopt, 5, std::nullopt, "0 of 5 requests used this month"},
        {2, 5, "week", "2 of 5 requests used in week"},
        {2, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        LessonFetchResult result;
        result.availability = LessonAvailability::Requestable;
        result.used = c.used;
        result.limit = c.limit;
        result.period = c.period;
        EXPECT_EQ(RequestBanner::quotaText(result), c.text);
    }
    // The same first case again, this time from the JSON answer through to the visible label.
    RequestBanner &request = requestBannerFor(R"({"status":"requestable","requests":{"limit":5}})");
    EXPECT_EQ(request.quota()->text(), "0 of 5 requests used this month");
    EXPECT_TRUE(request.quota()->isVisible());
}

TEST_F(PgaLessonBannerTest, TheGenerationPercentage)
{
    struct Case {
        std::optional<qint64> index;
        std::optional<qint64> total;
        QString line;
    };
    // The percentage is index over total, rounded and capped: 3 of 8 is 37.5 and shows 38%, while
    // 9 of 8 would be 112.5 and shows 100%. An index of 0, or a total that is absent or 0, leaves
    // just the label, which also avoids dividing by zero.
    const Case cases[] = {
        {3, 8, "38%  ·  Parsing"},
        {9, 8, "100%  ·  Parsing"},
        {0, 8, "Parsing"},
        {3, std::nullopt, "Parsing"},
        {3, 0, "Parsing"},
    };
    for (const Case &c : cases) {
        LessonFetchResult result;
        result.availability = LessonAvailability::Generating;
        result.stageIndex = c.index;
        result.stageTotal = c.total;
        result.stageLabel = QStringLiteral("Parsing");
        EXPECT_EQ(RequestBanner::stageLine(result), c.line);
    }
    RequestBanner &request = requestBannerFor(R"({"status":"generating","stage_index":3,"stage_total":8})");
    EXPECT_TRUE(request.generationBlock()->isVisible());
    // The answer carries no stage label, so the default wording appears after the percentage. The
    // switcher's key is the whole line, so a new percentage also counts as a new entry.
    EXPECT_EQ(request.stage()->currentKey(), "38%  ·  Reading your replay");
    EXPECT_EQ(request.button(), nullptr);
    EXPECT_FALSE(request.description()->isVisible());
}

TEST_F(PgaLessonBannerTest, AnExpiredLessonIsDimmedWithoutAButton)
{
    RequestBanner &request = requestBannerFor(R"({"status":"expired"})");
    EXPECT_TRUE(request.panel()->isDimmed());
    EXPECT_EQ(request.button(), nullptr);
    EXPECT_EQ(request.headline()->text(), "Lane lesson no longer available");
    EXPECT_EQ(request.description()->text(), RequestBanner::kExpiredFallback);
}

TEST_F(PgaLessonBannerTest, TwoQuickPressesSendOneRequest)
{
    // The route has to exist before the first press, since the POST goes out from there.
    lessons.server.route("POST", lessonsRequestPath(), HttpResponse::json(202, R"({"requests":{"used":1,"limit":5}})"));
    RequestBanner &request = requestBannerFor(R"({"status":"requestable","requests":{"used":0,"limit":5}})");
    request.button()->activate();
    // The button is fetched again after the press instead of being kept in a variable, so the test
    // holds even if the panel rebuilds it.
    ASSERT_NE(request.button(), nullptr);
    EXPECT_EQ(request.button()->text(), "Requesting...");
    // This press lands while the first request is still under way and must be ignored.
    request.button()->activate();
    // Looks current() up on each pass, because the accepted request may put a different panel in
    // place of the one held in request.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<RequestBanner *>(banner->current())
                                           && !qobject_cast<RequestBanner *>(banner->current())->isRequesting(); }));
    // A second POST that was merely queued would reach the server here and spoil the count below.
    drainEvents();
    EXPECT_EQ(lessons.lessonRequests(), 1);
    auto *now = qobject_cast<RequestBanner *>(banner->current());
    EXPECT_EQ(now->result().availability, LessonAvailability::Generating);
    EXPECT_TRUE(now->generationBlock()->isVisible());
}

TEST_F(PgaLessonBannerTest, ARefusalForAnotherPlayersMatchStaysUnderTheRow)
{
    lessons.server.route("POST", lessonsRequestPath(), HttpResponse::json(403, R"({"error":"forbidden"})"));
    RequestBanner &request = requestBannerFor(R"({"status":"requestable"})");
    request.request();
    ASSERT_TRUE(waitUntil([&] { return !request.isRequesting(); }));
    // Comparing addresses shows that a refusal keeps the very same panel, with the error added and
    // the button label restored.
    EXPECT_EQ(banner->current(), &request);
    EXPECT_TRUE(request.errorText()->isVisible());
    EXPECT_EQ(request.errorText()->text(), "You can only request lessons for your own matches.");
    EXPECT_EQ(request.button()->text(), "Request lane lesson");
}

TEST_F(PgaLessonBannerTest, AReadyLessonOpensTheViewerWithItsPage)
{
    lessons.answerAvailability(readyLessonDocument(kBannerViewerPage, R"({"lesson_count":2})"));
    show();
    ASSERT_TRUE(waitUntil([&] { return banner->currentKey() == "lesson_" + kLessonMatchId; }));
    auto *ready = qobject_cast<CinematicBanner *>(banner->current());
    ASSERT_NE(ready, nullptr);
    ready->button()->activate();
    ready->activate(); // a tap anywhere on the panel
    // Exactly two entries for two activations also proves that a button press doesn't trigger the
    // panel's own tap as well.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].first, "/lesson/7000000001");
    EXPECT_EQ(opened[0].second, (QVariantMap{{"viewerUrl", kBannerViewerPage}}));
    EXPECT_EQ(opened[1], opened[0]);
}

TEST(PgaLessonCinematicBanner, TheLaningWindowAndTheLessonCount)
{
    struct Case {
        qint64 start;
        qint64 end;
        qint64 lessons;
        QString tag;
        QString body;
        QString noun;
    };
    // The start minute is rounded down and the end minute to the nearest: 90 s gives 1 and 59 s
    // gives 0, while 630 s (10.5) gives 11 and 629 s gives 10. The body text uses the end minute
    // alone. Just a count of 1 takes the singular, so 0 reads "lessons".
    const Case cases[] = {
        {90, 630, 1, "LANING · 1 TO 11 MIN",
         "Replay the first 11 minutes fullscreen: routes, danger zones and 1 lesson drawn on the map.", "LESSON"},
        {0, 600, 0, "LANING · 0 TO 10 MIN",
         "Replay the first 10 minutes fullscreen: routes, danger zones and 0 lessons drawn on the map.", "LESSONS"},
        {59, 629, 2, "LANING · 0 TO 10 MIN",
         "Replay the first 10 minutes fullscreen: routes, danger zones and 2 lessons drawn on the map.", "LESSONS"},
    };
    for (const Case &c : cases) {
        CinematicBanner banner(lessonReview(c.lessons, {}, c.start, c.end), kLessonMatchId, {});
        EXPECT_EQ(banner.windowTag()->text(), c.tag);
        EXPECT_EQ(banner.body()->text(), c.body);
        EXPECT_EQ(banner.count()->text(), QString::number(c.lessons));
        EXPECT_EQ(banner.countNoun()->text(), c.noun);
    }
}

TEST(PgaLessonCinematicBanner, TagsTheFirstTwoMomentsWhereTheyBelong)
{
    // Three moments go in but two tags come out, so the third is there to prove the cut-off. The
    // flag differs between the first two, which is what the border check relies on.
    const QList<LessonMoment> moments{{"1:20", "Pull", false}, {"3:05", "Gank", true}, {"6:40", "Stack", false}};
    CinematicBanner banner(lessonReview(2, moments), kLessonMatchId, {});
    // The tag positions scale with the panel, so the size has to be fixed before they are read.
    // The height of 240 is the factor in the sums below, whose results are rounded to whole
    // pixels.
    banner.resize(1400, 240);
    banner.show();
    const QList<pga_lesson::LessonTag *> tags = banner.overlay()->momentTags();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0]->text(), "1:20 · Pull");
    EXPECT_EQ(tags[1]->text(), "3:05 · Gank");
    EXPECT_EQ(tags[0]->pos(), QPoint(760, 93));  // 140/360 of 240
    EXPECT_EQ(tags[1]->pos(), QPoint(1010, 175)); // 262/360 of 240
    EXPECT_NE(tags[0]->border(), tags[1]->border());

    CinematicBanner none(lessonReview(2), kLessonMatchId, {});
    EXPECT_TRUE(none.overlay()->momentTags().isEmpty());
}

} // namespace
