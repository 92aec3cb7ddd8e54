/*
 * Drives entrance animations on a manual clock and checks opacity, offset and rest state at chosen
 * moments. The host helper puts content in a shown window, which starts the entrance, and advance
 * moves it on. The tab tests add a generation count per page: when a page's count rises, the
 * reveals below it play again, unless they opt out, motion is reduced or the application is in the
 * background. Keys of content already seen are static, so the fixture clears them around each
 * test.
 */
#include "presentation/widgets/motion/page_entrance.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion/reveal_group.h"

#include "motion_test_fixture.h"
#include "wait.h"

#include <QPainter>
#include <QStackedWidget>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// A plain QWidget without a layout has an invalid size hint, so this box states one for the column
// in a group to stack by.
class RevealBox final : public QWidget {
public:
    explicit RevealBox(QSize size = {120, 20}) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::cyan); }

private:
    QSize m_size;
};

class RevealTest : public test::MotionTest {
protected:
    RevealTest() { Reveal::resetSeenKeysForTesting(); }
    ~RevealTest() override { Reveal::resetSeenKeysForTesting(); }

    // A shown top-level holding `content`.
    QWidget *host(QWidget *content)
    {
        // Replaces, and so destroys, any window from an earlier call together with its content.
        // The new window owns the content from setParent on, which is why tests pass plain
        // pointers. Size and position are set before show, so the content already has its geometry
        // when its entrance starts.
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        content->setParent(window.get());
        content->setGeometry(0, 0, 400, 600);
        window->show();
        return content;
    }

    // Destroyed before the base fixture's members, so the widgets are gone before the clock they
    // run on.
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(RevealTest, FadesAndRisesAfterItsDelayThenStandsLive)
{
    auto *child = new RevealBox;
    auto *reveal = new Reveal(child, {.delay = 100ms});
    host(reveal);
    EXPECT_FALSE(reveal->isAtRest());
    EXPECT_TRUE(reveal->isEntering());
    EXPECT_DOUBLE_EQ(reveal->opacity(), 0.0);
    EXPECT_DOUBLE_EQ(reveal->offset(), 12.0);
    EXPECT_FALSE(reveal->rect().intersects(child->geometry())) << "the live child is parked while it enters";

    advance(96); // still inside the delay
    EXPECT_DOUBLE_EQ(reveal->opacity(), 0.0);
    // 160 ms in all, so 60 ms into the visible 320 ms: both values must lie strictly between their
    // ends.
    advance(64);
    EXPECT_GT(reveal->opacity(), 0.0);
    EXPECT_LT(reveal->opacity(), 1.0);
    EXPECT_GT(reveal->offset(), 0.0);
    EXPECT_LT(reveal->offset(), 12.0);

    advance(300); // past 100 + 320 ms
    EXPECT_DOUBLE_EQ(reveal->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(reveal->offset(), 0.0);
    EXPECT_FALSE(reveal->isEntering());
    EXPECT_EQ(child->geometry(), reveal->rect());
    EXPECT_FALSE(reveal->isGuardingEntrance());
}

TEST_F(RevealTest, ReducedMotionWaitsThenFadesLinearlyWithoutMoving)
{
    MotionEnvironment::setReducedOverride(true);
    auto *reveal = new Reveal(new RevealBox, {.delay = 200ms});
    host(reveal);
    // The delay is part of the progress: 320 ms in all, 200 of waiting and 120 of fading, so the
    // fade begins at 0.625. At 240 ms progress is 0.75 and opacity (0.75 - 0.625) / 0.375, a
    // third. Before the begin the formula is negative and the clamp holds it at 0.
    const double begin = 200.0 / 320.0; // the visible part starts after the delay
    for (int step = 0; step < 8; ++step) {
        advance(40);
        const double p = reveal->progress();
        EXPECT_NEAR(reveal->opacity(), std::clamp((p - begin) / (1 - begin), 0.0, 1.0), 1e-9) << p;
        EXPECT_DOUBLE_EQ(reveal->offset(), 0.0);
    }
    EXPECT_DOUBLE_EQ(reveal->opacity(), 1.0);
    EXPECT_FALSE(reveal->isEntering());
}

TEST_F(RevealTest, AZeroLengthEntranceCompletesAtOnce)
{
    auto *reveal = new Reveal(new RevealBox, {.duration = 0ms});
    host(reveal);
    // The clock has not moved: showing the reveal is enough to finish it.
    EXPECT_DOUBLE_EQ(reveal->opacity(), 1.0);
    EXPECT_FALSE(reveal->isEntering());
}

TEST_F(RevealTest, InTheBackgroundTheContentIsAtRestAtOnce)
{
    // Set before the reveal is built and shown, because the fixture starts in Resumed, where the
    // entrance would play.
    setLifecycle(LifecycleState::Hidden);
    auto *reveal = new Reveal(new RevealBox);
    host(reveal);
    EXPECT_DOUBLE_EQ(reveal->opacity(), 1.0);
    EXPECT_FALSE(reveal->isEntering());
    EXPECT_FALSE(reveal->isGuardingEntrance());
}

TEST_F(RevealTest, AOnceKeyPlaysOnlyTheFirstTimeEvenWhenItDidNotAnimate)
{
    auto column = std::make_unique<QWidget>();
    auto *first = new Reveal(new RevealBox, {.onceKey = QStringLiteral("performance.header")}, column.get());
    auto *again = new Reveal(new RevealBox, {.onceKey = QStringLiteral("performance.header")}, column.get());
    // Uses up its key although it does not animate, so the reveal after it with the same key rests
    // too.
    auto *quiet = new Reveal(new RevealBox, {.animate = false, .onceKey = QStringLiteral("goals.header")}, column.get());
    auto *later = new Reveal(new RevealBox, {.onceKey = QStringLiteral("goals.header")}, column.get());
    // The window becomes the owner through setParent, so the unique_ptr must give the column up or
    // it would be deleted twice.
    host(column.release());
    EXPECT_FALSE(first->isAtRest());
    EXPECT_TRUE(first->isEntering());
    for (Reveal *r : {again, quiet, later}) {
        EXPECT_TRUE(r->isAtRest());
        EXPECT_FALSE(r->isEntering());
        EXPECT_DOUBLE_EQ(r->opacity(), 1.0);
    }
    EXPECT_TRUE(Reveal::seen(QStringLiteral("goals.header")));
}

TEST_F(RevealTest, ARevealOutsideAnyTabNeverReplays)
{
    auto *reveal = new Reveal(new RevealBox);
    host(reveal);
    // With no page entrance above it there is no generation to follow, hence nothing that could
    // start a replay.
    EXPECT_EQ(reveal->recordedGeneration(), std::nullopt);
    advance(400);
    EXPECT_FALSE(reveal->isEntering());
}

namespace {

// The tab shell as the router builds it: a stack of two branches, wrapped in the entrances.
struct Shell {
    // Branch A holds a page with a keyed reveal and one that opts out of replays; branch B wraps
    // its reveal directly. The members are plain pointers that own nothing: the tests hand tabs to
    // host, and the window then deletes the whole tree.
    Shell()
    {
        stack = new QStackedWidget;
        headerA = new Reveal(new RevealBox, {.onceKey = QStringLiteral("performance.header")});
        noReplayA = new Reveal(new RevealBox, {.replay = false});
        auto *pageA = new QWidget;
        headerA->setParent(pageA);
        noReplayA->setParent(pageA);
        noReplayA->move(0, 40);
        headerB = new Reveal(new RevealBox);
        branchA = new PageEntranceBranch(0, pageA);
        branchB = new PageEntranceBranch(1, headerB);
        stack->addWidget(branchA);
        stack->addWidget(branchB);
        tabs = new MainTabEntrances(stack, 0);
    }
    void select(int index)
    {
        // The entrances hear of the switch first, so the entered branch has its new generation by
        // the time the stack shows it.
        tabs->setCurrentIndex(index);
        stack->setCurrentIndex(index);
    }

    QStackedWidget *stack;
    Reveal *headerA;
    Reveal *noReplayA;
    Reveal *headerB;
    PageEntranceBranch *branchA;
    PageEntranceBranch *branchB;
    MainTabEntrances *tabs;
};

} // namespace

TEST_F(RevealTest, SwitchingTabsReplaysOnlyTheEnteredTab)
{
    Shell shell;
    host(shell.tabs);
    advance(400);
    EXPECT_EQ(shell.headerA->recordedGeneration(), 0);
    EXPECT_TRUE(shell.tabs->generations().isEmpty()) << "the first tab keeps no entry until left";

    shell.select(1);
    // Entering a tab adds one to its count, and a tab without an entry counts as 0, which is what
    // branch A still reads below.
    EXPECT_EQ(shell.tabs->generations(), (QHash<int, int>{{1, 1}}));
    EXPECT_EQ(shell.branchB->generation(), 1);
    EXPECT_EQ(shell.branchA->generation(), 0);
    EXPECT_FALSE(shell.headerA->isEntering()) << "tab 0 is left alone";
    // Lets tab 1 finish, so that a header B found entering after the next switch could only be a
    // wrong replay.
    advance(400);

    shell.select(0);
    EXPECT_EQ(shell.tabs->generations(), (QHash<int, int>{{0, 1}, {1, 1}}));
    EXPECT_TRUE(shell.headerA->isEntering()) << "a keyed header at rest still replays on re-entry";
    EXPECT_DOUBLE_EQ(shell.headerA->opacity(), 0.0);
    EXPECT_FALSE(shell.noReplayA->isEntering());
    EXPECT_FALSE(shell.headerB->isEntering());
    advance(400);
    EXPECT_FALSE(shell.headerA->isEntering());

    // A header built anew with the seen key stands at rest at once.
    auto *rebuilt = new Reveal(new RevealBox, {.onceKey = QStringLiteral("performance.header")});
    // Qt hides a widget when its parent is set, so it needs the explicit show even though the page
    // is already visible.
    rebuilt->setParent(shell.branchA->child());
    rebuilt->show();
    EXPECT_TRUE(rebuilt->isAtRest());
    EXPECT_FALSE(rebuilt->isEntering());
}

TEST_F(RevealTest, ReplaysUnderReducedMotionOrInTheBackgroundShowTheContentAtRest)
{
    for (const bool background : {false, true}) {
        Shell shell;
        host(shell.tabs);
        advance(400);
        shell.select(1);
        advance(400);
        // The condition must hold before the tab is entered, since that is when the replay is
        // decided.
        if (background)
            setLifecycle(LifecycleState::Hidden);
        else
            MotionEnvironment::setReducedOverride(true);
        shell.select(0);
        // The new generation is recorded although nothing moves, so this entry counts as handled.
        EXPECT_EQ(shell.headerA->recordedGeneration(), 1);
        EXPECT_FALSE(shell.headerA->isEntering()) << background;
        EXPECT_DOUBLE_EQ(shell.headerA->opacity(), 1.0);
        // Both settings are put back whichever was changed, so the next pass starts resumed and
        // with full motion.
        setLifecycle(LifecycleState::Resumed);
        MotionEnvironment::setReducedOverride(false);
        window.reset();
    }
}

TEST_F(RevealTest, DelayForStaggersUpToTheCap)
{
    struct Row {
        int index;
        std::chrono::milliseconds stagger;
        int max;
        std::chrono::milliseconds start;
        std::optional<std::chrono::milliseconds> delay;
    };
    // The delay is start + index × stagger while the index is below max, and none from max on.
    // Index 2 with 40 ms and a start of 120 ms gives 200 ms; index 7 of 8 gives 280 ms, and index
    // 8 none.
    const Row rows[] = {
        {0, 40ms, 8, 0ms, 0ms},      {1, 40ms, 8, 0ms, 40ms},    {7, 40ms, 8, 0ms, 280ms},
        {8, 40ms, 8, 0ms, std::nullopt}, {11, 40ms, 8, 0ms, std::nullopt},
        {3, 60ms, 4, 0ms, 180ms},    {4, 60ms, 4, 0ms, std::nullopt}, {2, 40ms, 8, 120ms, 200ms},
    };
    for (const Row &r : rows)
        EXPECT_EQ(RevealGroup::delayFor(r.index, r.stagger, r.max, r.start), r.delay) << r.index;
}

TEST_F(RevealTest, AGroupOfTwelveAnimatesTheFirstEightAndShowsTheRestAtOnce)
{
    QList<QWidget *> children;
    for (int i = 0; i < 12; ++i)
        children.append(new RevealBox);
    auto *group = new RevealGroup(children);
    // Gives the reveals in the group a generation to follow, which the re-entry further down
    // raises.
    auto *entrance = new PageEntrance(group, 0);
    host(entrance);
    ASSERT_EQ(group->reveals().size(), 12);
    for (int i = 0; i < 12; ++i) {
        Reveal *r = group->revealAt(i);
        EXPECT_EQ(r->child(), children[i]);
        if (i < 8) {
            EXPECT_EQ(r->options().delay, i * 40ms) << i;
            EXPECT_TRUE(r->isEntering()) << i;
        } else {
            EXPECT_FALSE(r->isEntering()) << i;
            EXPECT_DOUBLE_EQ(r->opacity(), 1.0) << i;
            // Children past the cap opt out of replays, or they would all start together when the
            // tab is entered again.
            EXPECT_FALSE(r->options().replay) << i;
        }
    }
    // The stagger: at 64 ms child 1 (40 ms) has begun and child 2 (80 ms) has not.
    advance(64);
    EXPECT_GT(group->revealAt(1)->opacity(), 0.0);
    EXPECT_DOUBLE_EQ(group->revealAt(2)->opacity(), 0.0);
    // 664 ms in all: the last animated child starts at 280 ms and ends at 600 ms.
    advance(600);
    for (Reveal *r : group->reveals())
        EXPECT_FALSE(r->isEntering());

    // Re-entering the tab replays children 0 to 7 only.
    entrance->setGeneration(1);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(group->revealAt(i)->isEntering(), i < 8) << i;

    // The column stacks the children in order.
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(group->revealAt(i)->y(), group->revealAt(i - 1)->geometry().bottom() + 1);
}

TEST_F(RevealTest, AGroupWhoseKeyWasSeenStandsAtRestButReplaysOnReEntry)
{
    // Called for its side effect: it marks the key as seen before the group is built.
    Reveal::seen(QStringLiteral("sessions.list"));
    QList<QWidget *> children;
    for (int i = 0; i < 10; ++i)
        children.append(new RevealBox);
    auto *group = new RevealGroup(children, {.onceKey = QStringLiteral("sessions.list")});
    auto *entrance = new PageEntrance(group, 0);
    host(entrance);
    EXPECT_TRUE(group->isAtRest());
    for (Reveal *r : group->reveals())
        EXPECT_FALSE(r->isEntering());
    // The key holds back only the first entrance. The cap still applies on re-entry, so children 8
    // and 9 stay at rest.
    entrance->setGeneration(1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(group->revealAt(i)->isEntering(), i < 8) << i;
}

TEST_F(RevealTest, ANewListKeepsTheRevealsOfChildrenItStillHas)
{
    auto *a = new RevealBox;
    auto *b = new RevealBox;
    auto *group = new RevealGroup({a, b});
    host(group);
    // Long enough for both: b starts at 40 ms and is done at 360 ms.
    advance(600);
    Reveal *revealOfB = group->revealAt(1);
    auto *c = new RevealBox;
    // Reveals are matched by child widget, not by position: b moves from index 1 to 0 with its
    // finished reveal, while c gets a new one that enters. Rebuilding b's reveal would make
    // content already on screen fade in again.
    group->setChildren({b, c});
    ASSERT_EQ(group->reveals().size(), 2);
    EXPECT_EQ(group->revealAt(0), revealOfB) << "b keeps its reveal and its state";
    EXPECT_FALSE(revealOfB->isEntering());
    EXPECT_TRUE(revealOfB->isVisible());
    EXPECT_TRUE(group->revealAt(1)->isEntering()) << "c enters at its index";
    test::drainEvents();
}
