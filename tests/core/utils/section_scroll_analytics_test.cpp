#include "core/services/analytics/system_facts.h"
#include "core/services/analytics_service.h"
#include "core/services/error_reports/diagnostic_http.h"
#include "core/services/storage_service.h"
#include "fake_services.h"
#include "core/utils/section_scroll_analytics.h"
#include "manual_clock.h"
#include "wait.h"

#include <QHash>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

class FakePosition final : public ScrollPosition {
public:
    std::optional<double> pixels() const override { return m_pixels; }
    std::optional<double> minScrollExtent() const override { return m_min; }
    std::optional<double> maxScrollExtent() const override { return m_max; }

    void scrollTo(double pixels)
    {
        m_pixels = pixels;
        emit changed();
    }

    std::optional<double> m_pixels = 0;
    std::optional<double> m_min = 0;
    std::optional<double> m_max = 1000;
};

// A screen 800 high whose section boxes move up as the position scrolls.
class FakeContext final : public ScrollViewContext {
public:
    double windowHeight() const override { return 800; }
    std::optional<SectionBox> boxOf(const QObject *view) const override
    {
        const auto it = boxes.constFind(view);
        if (it == boxes.constEnd())
            return std::nullopt;
        return SectionBox{it->top - (position ? position->m_pixels.value_or(0) : 0), it->height};
    }
    ScrollPosition *nearestScrollPosition() const override { return position; }

    QHash<const QObject *, SectionBox> boxes; // in content coordinates
    FakePosition *position = nullptr;
};

struct Logged {
    QString name;
    QVariantMap properties;
};

class SectionScrollTest : public ::testing::Test {
protected:
    SectionScrollTest()
    {
        context.position = &position;
        context.boxes.insert(&overview, {0, 900});
        context.boxes.insert(&matches, {900, 900});
    }

    std::unique_ptr<SectionScrollAnalyticsHandler> makeHandler(QList<SectionKey> sections,
                                                               SectionScrollAnalyticsHandler::PropertiesBuilder props = {})
    {
        return std::make_unique<SectionScrollAnalyticsHandler>(
            QStringLiteral("s_pprofile"), sections,
            [this](const QString &name, const QVariantMap &properties) { logged.append({name, properties}); },
            std::move(props));
    }

    std::unique_ptr<SectionScrollAnalyticsHandler> makeHandler()
    {
        return makeHandler({{QStringLiteral("overview"), &overview}, {QStringLiteral("matches"), &matches}});
    }

    // Scrolls to `pixels` and waits out the debounce.
    void stopAt(double pixels)
    {
        position.scrollTo(pixels);
        clock.advance(1s);
    }

    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    FakePosition position;
    FakeContext context;
    QObject overview;
    QObject matches;
    QList<Logged> logged;
};

} // namespace

TEST_F(SectionScrollTest, OneEventASecondAfterScrollingStops)
{
    auto handler = makeHandler();
    handler->attach(&context);
    // Ten seconds of continuous scrolling, a movement every 100 ms.
    for (int i = 1; i <= 100; ++i) {
        position.scrollTo(i * 6);
        clock.advance(100ms);
    }
    EXPECT_TRUE(logged.isEmpty());
    clock.advance(899ms);
    EXPECT_TRUE(logged.isEmpty());
    clock.advance(1ms);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].name, "s_pprofile");
    EXPECT_EQ(logged[0].properties.value("scroll_depth").toInt(), 60);
    EXPECT_EQ(logged[0].properties.value("section_viewed").toString(), "matches");
    clock.advance(10s);
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(SectionScrollTest, SendsOnlyWhenDepthOrSectionChangedEnough)
{
    auto handler = makeHandler();
    handler->attachTo(&context, &position);
    stopAt(0); // the first stop always sends, even at depth 0
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].properties.value("scroll_depth").toInt(), 0);
    EXPECT_EQ(logged[0].properties.value("section_viewed").toString(), "overview");

    stopAt(30); // 0.03 in the same section
    EXPECT_EQ(logged.size(), 1);
    stopAt(60); // 0.06 from the last event
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[1].properties.value("scroll_depth").toInt(), 6);

    // Same depth, another section wins: sends.
    context.boxes[&overview] = {0, 100};
    context.boxes[&matches] = {100, 900};
    stopAt(60);
    ASSERT_EQ(logged.size(), 3);
    EXPECT_EQ(logged[2].properties.value("section_viewed").toString(), "matches");
}

TEST_F(SectionScrollTest, DepthIsRoundedHalfAwayFromZeroAndClamped)
{
    const std::pair<double, int> cases[] = {{125, 13}, {124, 12}, {1000, 100}, {1500, 100}, {-40, 0}};
    for (const auto &[pixels, depth] : cases) {
        logged.clear();
        auto handler = makeHandler();
        handler->attachTo(&context, &position);
        stopAt(pixels);
        ASSERT_EQ(logged.size(), 1) << pixels;
        EXPECT_EQ(logged[0].properties.value("scroll_depth").toInt(), depth) << pixels;
    }
}

TEST_F(SectionScrollTest, NothingToScrollOrNotLaidOutSendsNothing)
{
    auto handler = makeHandler();
    handler->attachTo(&context, &position);
    position.m_max = 0; // content shorter than the viewport
    stopAt(10);
    position.m_max = std::nullopt; // extents not known yet
    stopAt(20);
    position.m_max = 1000;
    position.m_pixels = std::nullopt;
    emit position.changed();
    clock.advance(5s);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(SectionScrollTest, PicksTheMostVisibleSectionWithTiesToTheFirst)
{
    QObject unmounted;
    auto handler = makeHandler({{QStringLiteral("ghost"), &unmounted},
                                {QStringLiteral("overview"), &overview},
                                {QStringLiteral("matches"), &matches}});
    handler->attachTo(&context, &position);

    stopAt(500); // overview 400 visible, matches 400 visible: the first listed wins
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].properties.value("section_viewed").toString(), "overview");

    // Both far below the window: visible 0 each, the first still wins over having none.
    context.boxes[&overview] = {5000, 100};
    context.boxes[&matches] = {6000, 100};
    stopAt(900);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[1].properties.value("section_viewed").toString(), "overview");
}

TEST_F(SectionScrollTest, SectionsWithoutViewsReportUnknownSection)
{
    QObject offTree;
    auto handler = makeHandler({{QStringLiteral("hero"), &offTree}, {QStringLiteral("gone"), nullptr}});
    handler->attachTo(&context, &position);
    stopAt(200);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].properties.value("section_viewed").toString(), "unknown_section");
}

TEST_F(SectionScrollTest, BuilderPropertiesAreAddedAndOverridden)
{
    auto handler = makeHandler({{QStringLiteral("overview"), &overview}}, [] {
        return QVariantMap{{"tab", "laning"}, {"scroll_depth", -1}};
    });
    handler->attachTo(&context, &position);
    stopAt(250);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].properties,
              (QVariantMap{{"tab", "laning"}, {"scroll_depth", 25}, {"section_viewed", "overview"}}));
}

TEST_F(SectionScrollTest, DetachCancelsThePendingEventAndStopsListening)
{
    auto handler = makeHandler();
    handler->attachTo(&context, &position);
    position.scrollTo(300);
    clock.advance(500ms);
    handler->detach();
    clock.advance(5s);
    position.scrollTo(600);
    clock.advance(5s);
    EXPECT_TRUE(logged.isEmpty());

    // Listening again keeps the last depth and section (none yet), so this stop sends.
    handler->attach(&context);
    stopAt(600);
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(SectionScrollTest, AttachingToANewPositionLeavesTheOldOne)
{
    auto handler = makeHandler();
    handler->attachTo(&context, &position);
    FakePosition other;
    handler->attachTo(&context, &other);
    position.scrollTo(500);
    clock.advance(2s);
    EXPECT_TRUE(logged.isEmpty());
    other.scrollTo(500);
    clock.advance(1s);
    EXPECT_EQ(logged.size(), 1);
}

namespace {

// The analytics service's machine facts and upload, held still: the event stays pending.
class StillFacts final : public SystemFacts {
public:
    std::optional<int> cpuCores() const override { return 4; }
    std::optional<qint64> totalRamBytes() const override { return std::nullopt; }
    std::optional<qint64> residentMemoryBytes() const override { return std::nullopt; }
    void gpuModel(QObject *, GpuDone done) const override { done(QStringLiteral("unknown")); }
};

class NoAnswerHttp final : public DiagnosticHttp {
public:
    void post(const DiagnosticRequest &, QObject *, Done) override {}
};

} // namespace

TEST_F(SectionScrollTest, EventsReachTheAnalyticsServiceItIsHanded)
{
    FakeConsent consent;
    consent.consent = true;
    RecordingErrorSink errors;
    StorageService storage(errors); // never opened: the distinct id stays in memory
    AnalyticsService analytics(
        consent, storage,
        AnalyticsService::Dependencies{std::make_shared<NoAnswerHttp>(), std::make_shared<StillFacts>()});
    analytics.init(QStringLiteral("token"));

    SectionScrollAnalyticsHandler handler(QStringLiteral("s_gsetting"),
                                          {{QStringLiteral("overview"), &overview}},
                                          [&analytics](const QString &name, const QVariantMap &properties) {
                                              analytics.logEvent(name, properties);
                                          });
    handler.attachTo(&context, &position);
    stopAt(100);
    EXPECT_TRUE(waitUntil([&] { return !analytics.eventHistory().isEmpty(); }));
    const auto history = analytics.eventHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].name, "s_gsetting");
    EXPECT_EQ(history[0].properties.value("scroll_depth").toInt(), 10);
    EXPECT_EQ(history[0].status, EventStatus::Pending);
}
