#include "core/utils/section_scroll_analytics.h"
#include "manual_clock.h"
#include "presentation/widgets/common/section_scroll_widgets.h"
#include "wait.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A screen 800 high with a scroll area over two sections of 900 each.
class SectionScrollWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.resize(400, 800);
        auto *layout = new QVBoxLayout(&screen);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea(&screen);
        area->setFrameShape(QFrame::NoFrame);
        layout->addWidget(area);
        content = new QWidget;
        content->setFixedSize(380, 1800);
        overview = new QWidget(content);
        overview->setGeometry(0, 0, 380, 900);
        matches = new QWidget(content);
        matches->setGeometry(0, 900, 380, 900);
        area->setWidget(content);
        screen.show();
        ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > 0; }));
    }

    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    QWidget screen;
    QScrollArea *area = nullptr;
    QWidget *content = nullptr;
    QWidget *overview = nullptr;
    QWidget *matches = nullptr;
    QList<QVariantMap> logged;
};

} // namespace

TEST_F(SectionScrollWidgetsTest, ScrollingTheAreaSendsOneEventAfterItStops)
{
    auto *context = new WidgetScrollViewContext(&screen);
    SectionScrollAnalyticsHandler handler(
        "s_ganalysis", {{"overview", overview}, {"matches", matches}},
        [&](const QString &, const QVariantMap &properties) { logged.append(properties); });
    handler.attachTo(context, ScrollAreaPosition::of(area));

    QScrollBar *bar = area->verticalScrollBar();
    const int max = bar->maximum();
    for (int value = 0; value <= 600; value += 50) {
        bar->setValue(value);
        clock.advance(200ms);
    }
    EXPECT_TRUE(logged.isEmpty());
    clock.advance(800ms);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].value("scroll_depth").toInt(), qRound(600.0 / max * 100));
    EXPECT_EQ(logged[0].value("section_viewed").toString(), "matches");

    bar->setValue(0);
    clock.advance(1s);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[1].value("section_viewed").toString(), "overview");
}

TEST_F(SectionScrollWidgetsTest, AttachFindsTheScrollAreaAboveTheContext)
{
    auto *inner = new WidgetScrollViewContext(content);
    EXPECT_EQ(inner->nearestScrollPosition(), ScrollAreaPosition::of(area)); // one position per area
    EXPECT_EQ(WidgetScrollViewContext(&screen).nearestScrollPosition(), nullptr);

    // The screen scrolls with its content, so the sections are measured in the viewport: the
    // section scrolled into view wins, not the one at the top of the content.
    SectionScrollAnalyticsHandler handler(
        "s_pprofile", {{"overview", overview}, {"matches", matches}},
        [&](const QString &, const QVariantMap &properties) { logged.append(properties); });
    handler.attach(inner);
    area->verticalScrollBar()->setValue(100);
    clock.advance(1s);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].value("section_viewed").toString(), "overview");
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    clock.advance(1s);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[1].value("section_viewed").toString(), "matches");

    const auto box = inner->boxOf(matches);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->top, 900 - area->verticalScrollBar()->maximum());
    EXPECT_EQ(box->height, 900);

    // A hidden section has no box.
    matches->hide();
    EXPECT_EQ(inner->boxOf(matches), std::nullopt);
}
