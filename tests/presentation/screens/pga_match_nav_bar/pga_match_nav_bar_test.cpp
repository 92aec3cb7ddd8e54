/*
 * Checks a bar that steps to the neighbouring matches of a history, switches between a debrief and
 * a scorecard tab, and draws a hairline once the body below it has scrolled. The fixture feeds the
 * bar three sources of change: the history provider, setState calls, and the scroll bar of a real
 * QScrollArea. Taps come back out through two callbacks that only record, so a test must call
 * setState itself to move the bar to another tab. The set of visited scorecards is static and
 * outlives each bar, which is why the fixture empties it before and after every test.
 */
#include "presentation/screens/pga_match_nav_bar/pga_match_nav_bar.h"

#include "core/tour/tour_stops.h"
#include "presentation/providers/game_analysis_provider.h"
#include "wait.h"

#include <QEnterEvent>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

GameAnalysisMatchModel navMatch(const QString &id)
{
    GameAnalysisMatchModel match;
    match.matchId = id;
    return match;
}

// A bar over a scrollable body and a history of three matches, newest first.
class PgaMatchNavBarTest : public ::testing::Test {
protected:
    // The body is 3000 px high in a 300 px area, so the scroll bar has a real range and
    // setValue(1) is not clamped back to 0. setWidget passes ownership of the content to the area.
    PgaMatchNavBarTest()
    {
        PgaMatchNavBar::_scorecardVisited().clear();
        history.setMatchesForTest({navMatch("300"), navMatch("200"), navMatch("100")});
        auto *content = new QWidget;
        content->setFixedSize(400, 3000);
        area.setWidget(content);
        area.resize(400, 300);
        area.show();
    }
    ~PgaMatchNavBarTest() override { PgaMatchNavBar::_scorecardVisited().clear(); }

    // A second call builds the new bar before the assignment destroys the old one, so for a moment
    // both exist on the same history and scroll bar.
    PgaMatchNavBar &open(const QString &matchId, int index = 0)
    {
        PgaMatchNavBarServices services;
        services.history = &history;
        services.go = [this](const QString &location) { wentTo.push_back(location); };
        bar = std::make_unique<PgaMatchNavBar>(services, area.verticalScrollBar(), matchId, index,
                                               [this](int i) { tabs.push_back(i); },
                                               QHash<int, const TourAnchorKey *>{{0, &PgaTour::debriefTab()},
                                                                                 {1, &PgaTour::scorecardTab()}});
        bar->resize(1000, 40);
        bar->show();
        drainEvents();
        return *bar;
    }

    // The event goes straight to the widget without any hit testing, so it arrives even where a
    // real pointer would pass through.
    static void hover(QWidget *widget)
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &enter);
        drainEvents();
    }

    // The history and the area are declared before the bar, so they are still alive when the bar,
    // which was given pointers into both, is destroyed.
    GameAnalysisProvider history;
    QScrollArea area;
    std::unique_ptr<PgaMatchNavBar> bar;
    std::vector<QString> wentTo;
    std::vector<int> tabs;
};

TEST_F(PgaMatchNavBarTest, PrevAndNextFollowTheHistoryOrder)
{
    struct Case {
        QString matchId;
        QString prev; // "" for none
        QString next;
    };
    // The list runs newest first, so prev means newer and next means older: "200" sits between
    // "300" and "100". "999" is not in the history and gets no neighbour on either side.
    const Case cases[] = {{"300", "", "200"}, {"200", "300", "100"}, {"100", "200", ""}, {"999", "", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.matchId.toStdString());
        PgaMatchNavBar &b = open(c.matchId);
        EXPECT_EQ(b.prevButton()->isActive(), !c.prev.isEmpty());
        EXPECT_EQ(b.nextButton()->isActive(), !c.next.isEmpty());
        if (!c.prev.isEmpty())
            EXPECT_EQ(b.prevButton()->match()->matchId, c.prev);
        if (!c.next.isEmpty())
            EXPECT_EQ(b.nextButton()->match()->matchId, c.next);
    }
}

TEST_F(PgaMatchNavBarTest, TheFirstMatchDimsPrevWhichIgnoresTapsAndHover)
{
    PgaMatchNavBar &b = open("300");
    PgaMatchNavBarButton *prev = b.prevButton();
    EXPECT_DOUBLE_EQ(prev->opacity(), 0.4);
    EXPECT_TRUE(prev->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The mouse attribute alone cannot stop this event, since it is sent directly; the button
    // itself has to refuse the hover.
    hover(prev);
    EXPECT_FALSE(prev->hovered());
    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_TRUE(wentTo.empty());

    PgaMatchNavBarButton *next = b.nextButton();
    EXPECT_DOUBLE_EQ(next->opacity(), 1.0);
    hover(next);
    EXPECT_TRUE(next->isHot());
    EXPECT_EQ(next->contentColor(), PgaMatchNavStyle::kHot);
    EXPECT_EQ(next->outlineColor(), PgaMatchNavStyle::kIdle);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wentTo, std::vector<QString>{"/postgame-game-analysis/200"});
}

TEST_F(PgaMatchNavBarTest, OnlyDigitIdsAreOpened)
{
    history.setMatchesForTest({navMatch("300"), navMatch("")});
    PgaMatchNavBar &b = open("300");
    ASSERT_TRUE(b.nextButton()->isActive()); // an empty id is still a match to step to
    QTest::mouseClick(b.nextButton(), Qt::LeftButton);
    // The whole id has to be digits: "12a" fails on its last character and " 42" on the leading
    // space. The check below also covers the tap on the active next button, whose id is empty.
    for (const char *id : {"", "../settings", "12a", " 42"})
        b._openMatch(navMatch(id));
    EXPECT_TRUE(wentTo.empty());
    b._openMatch(navMatch("42"));
    EXPECT_EQ(wentTo, std::vector<QString>{"/postgame-game-analysis/42"});
}

TEST_F(PgaMatchNavBarTest, TheBarFollowsHistoryChanges)
{
    PgaMatchNavBar &b = open("999");
    EXPECT_FALSE(b.nextButton()->isActive());
    // No events are drained before the checks, so the new neighbours must be in place as soon as
    // setMatchesForTest returns.
    history.setMatchesForTest({navMatch("999"), navMatch("998")});
    EXPECT_TRUE(b.nextButton()->isActive());
    EXPECT_FALSE(b.prevButton()->isActive());
}

TEST_F(PgaMatchNavBarTest, TheScorecardChipIsNewUntilThatMatchsScorecardOpens)
{
    PgaMatchNavBar &b = open("300");
    EXPECT_TRUE(b.scorecardChip()->options().isNew);
    EXPECT_FALSE(b.debriefChip()->options().isNew);
    EXPECT_EQ(b.scorecardChip()->backgroundColor(), PgaMatchNavStyle::kNewSurface);
    EXPECT_EQ(b.scorecardChip()->outlineColor(), PgaMatchNavStyle::kAccent);

    QTest::mouseClick(b.scorecardChip(), Qt::LeftButton);
    EXPECT_EQ(tabs, std::vector<int>{1});
    EXPECT_FALSE(PgaMatchNavBar::_scorecardVisited().contains("300")); // a tap alone is not a visit
    // Showing tab 1 is what records the visit. The mark belongs to the match id, so "300" stays
    // visited after going back to tab 0, while "200" is still new.
    b.setState(area.verticalScrollBar(), "300", 1);
    EXPECT_TRUE(b.scorecardChip()->options().selected);
    EXPECT_EQ(b.scorecardChip()->labelColor(), PgaMatchNavStyle::kSelectedLabel);
    EXPECT_TRUE(b.scorecardChip()->isGlowing());
    b.setState(area.verticalScrollBar(), "300", 0);
    EXPECT_FALSE(b.scorecardChip()->options().isNew);
    b.setState(area.verticalScrollBar(), "200", 0);
    EXPECT_TRUE(b.scorecardChip()->options().isNew);
}

TEST_F(PgaMatchNavBarTest, TheVisitedSetIsClearedAbove500Ids)
{
    // Opening on tab 1 already records "0", and the loop adds 1 to 500, which makes 501 ids. The
    // size is tested before an insert: at 500 ids one more still fits, and only the next new id
    // finds 501, empties the set and is left in it alone.
    PgaMatchNavBar &b = open("0", 1);
    for (int i = 1; i <= 500; ++i)
        b.setState(area.verticalScrollBar(), QString::number(i), 1);
    EXPECT_EQ(PgaMatchNavBar::_scorecardVisited().size(), 501);
    b.setState(area.verticalScrollBar(), "0", 0);
    EXPECT_FALSE(b.scorecardChip()->options().isNew);

    b.setState(area.verticalScrollBar(), "9000", 1);
    EXPECT_EQ(PgaMatchNavBar::_scorecardVisited(), QSet<QString>{"9000"});
    b.setState(area.verticalScrollBar(), "0", 0);
    EXPECT_TRUE(b.scorecardChip()->options().isNew);
}

TEST_F(PgaMatchNavBarTest, SweepsStartFromThePreviousChipOfTheSameMatch)
{
    PgaMatchNavBar &b = open("300");
    EXPECT_FALSE(b.previousIndex().has_value());
    b.setState(area.verticalScrollBar(), "300", 1);
    EXPECT_EQ(b.previousIndex(), 0);
    // The arguments line up as the open tab, the chip's own index and the tab that was open
    // before, so both chips get the same first and last value and differ in the middle one.
    EXPECT_EQ(b.scorecardChip()->options().direction, SelectSweepDirection::forSegment(1, 1, 0));
    EXPECT_EQ(b.debriefChip()->options().direction, SelectSweepDirection::forSegment(1, 0, 0));
    // The tab goes from 1 back to 0 here too, but the match changes with it, so the old index is
    // dropped and no sweep starts from a chip of another match.
    b.setState(area.verticalScrollBar(), "200", 0);
    EXPECT_FALSE(b.previousIndex().has_value());
    EXPECT_EQ(b.debriefChip()->options().direction, SelectSweepDirection::forSegment(0, 0, std::nullopt));
}

TEST_F(PgaMatchNavBarTest, OnePixelOfScrollShowsTheHairline)
{
    PgaMatchNavBar &b = open("300");
    EXPECT_EQ(b.hairlineColor(), 0x00000000u);
    area.verticalScrollBar()->setValue(1);
    EXPECT_TRUE(b.isScrolled());
    EXPECT_EQ(b.hairlineColor(), PgaMatchNavStyle::kHairline);
    area.verticalScrollBar()->setValue(0);
    EXPECT_FALSE(b.isScrolled());

    // This area is local to the test and is destroyed before the fixture's bar, so the bar
    // outlives the last scroll bar it was given.
    QScrollArea other;
    auto *content = new QWidget;
    content->setFixedSize(100, 2000);
    other.setWidget(content);
    other.resize(100, 100);
    other.show();
    drainEvents();
    // The new scroll bar stands at 0, so the bar has to read its scrolled state from there and
    // stop listening to the old one.
    b.setState(other.verticalScrollBar(), "300", 0);
    area.verticalScrollBar()->setValue(5); // the old body no longer counts
    EXPECT_FALSE(b.isScrolled());
    other.verticalScrollBar()->setValue(5);
    EXPECT_TRUE(b.isScrolled());
}

} // namespace
