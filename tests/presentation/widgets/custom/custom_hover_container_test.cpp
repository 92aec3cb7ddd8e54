#include "presentation/widgets/custom/custom_hover_container.h"

#include "wait.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>

#include <gtest/gtest.h>

using namespace kestrevan;
using Placement = CustomHoverContainer::Placement;

namespace {

class Fixed final : public QWidget {
public:
    explicit Fixed(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// An 800 × 600 window (the root overlay) with one 100 × 40 hover target in it.
class HoverCardTest : public ::testing::Test {
protected:
    HoverCardTest()
    {
        window.resize(800, 600);
        target = new CustomHoverContainer(new Fixed({100, 40}), new Fixed({200, 50}), std::nullopt, &window);
        target->resize(100, 40);
        window.show();
    }

    void enter() const
    {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(target, &e);
    }
    void leave() const
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(target, &e);
    }
    // Hover for one turn of the event loop.
    QWidget *hover() const
    {
        enter();
        test::drainEvents();
        return target->card();
    }

    QWidget window;
    CustomHoverContainer *target;
};

} // namespace

TEST(HoverCardRules, TheCardFlipsAboveBelow190FreePixelsAndStaysInsideWhenAbove)
{
    EXPECT_EQ(CustomHoverContainer::placementFor(600, 370, 40), Placement::Below); // exactly 190 free
    EXPECT_EQ(CustomHoverContainer::placementFor(600, 371, 40), Placement::Above); // 189 free
    EXPECT_EQ(CustomHoverContainer::placementFor(600, 0, 40), Placement::Below);
    EXPECT_EQ(CustomHoverContainer::aboveCardLeft(400, 220, 800), 290); // centred
    EXPECT_EQ(CustomHoverContainer::aboveCardLeft(790, 220, 800), 580); // shifted to end at the edge
    EXPECT_EQ(CustomHoverContainer::aboveCardLeft(20, 220, 800), 0);    // and to start at it
    EXPECT_EQ(CustomHoverContainer::aboveCardLeft(100, 220, 200), 0);   // wider than the overlay
}

TEST_F(HoverCardTest, AtTheBoundaryTheCardGoesBelowAndOnePixelLowerItGoesAbove)
{
    target->move(350, 370); // bottom at 410: 190 px free
    QWidget *below = hover();
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(target->placement(), Placement::Below);
    EXPECT_EQ(below->parentWidget(), &window); // in the overlay, not inside any clipping parent
    EXPECT_EQ(below->width(), 220);
    // Top centre 10 px under the target's bottom centre; the arrow (29 px) first, then the box.
    EXPECT_EQ(below->geometry().top(), 420);
    EXPECT_EQ(below->geometry().center().x(), 399);
    EXPECT_EQ(below->height(), 29 + 50 + 26);
    EXPECT_EQ(target->tooltip()->parentWidget(), below);
    EXPECT_EQ(target->tooltip()->geometry(), QRect(13, 29 + 13, 194, 50));

    leave();
    test::drainEvents();
    EXPECT_EQ(target->card(), nullptr);
    EXPECT_EQ(target->tooltip()->parentWidget(), target); // kept for the next time

    target->move(350, 371); // 189 px free
    QWidget *above = hover();
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(target->placement(), Placement::Above);
    EXPECT_EQ(above->geometry().bottom() + 1, 371 - 10); // its bottom 10 px above the target
    EXPECT_EQ(above->x(), 350 + 50 - 110);
}

TEST_F(HoverCardTest, AboveCardsStayInsideTheOverlayBelowCardsStayCentred)
{
    target->move(690, 500); // near the bottom-right corner
    QWidget *above = hover();
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(target->placement(), Placement::Above);
    EXPECT_EQ(above->geometry().right() + 1, 800);
    leave();
    test::drainEvents();

    target->move(690, 20);
    QWidget *below = hover();
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(target->placement(), Placement::Below);
    EXPECT_EQ(below->x(), 740 - 110); // centred on the target even though it runs past the edge
    EXPECT_GT(below->geometry().right(), 800);
}

TEST_F(HoverCardTest, LeavingAndComingBackWithinOneFrameKeepsTheSameCard)
{
    target->move(100, 100);
    QPointer<QWidget> first = hover();
    ASSERT_FALSE(first.isNull());
    leave();
    enter(); // back before the frame ended
    test::drainEvents();
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(target->card(), first.data());
    EXPECT_TRUE(first->isVisible());
}

TEST_F(HoverCardTest, ABelowCardFollowsItsTargetAndHidesWithIt)
{
    target->move(100, 100);
    QWidget *card = hover();
    ASSERT_NE(card, nullptr);
    target->move(300, 150); // scrolled or laid out elsewhere
    EXPECT_EQ(card->geometry().top(), 150 + 40 + 10);
    EXPECT_EQ(card->geometry().center().x(), 349);
    target->hide();
    EXPECT_FALSE(card->isVisible());
    target->show();
    EXPECT_TRUE(card->isVisible());
}

TEST_F(HoverCardTest, NoCardBeforeLayoutAndNoneLeftBehind)
{
    target->resize(0, 0); // not laid out
    EXPECT_EQ(hover(), nullptr);
    leave();
    test::drainEvents();

    target->resize(100, 40);
    QPointer<QWidget> card = hover(); // the next enter shows it
    ASSERT_FALSE(card.isNull());
    delete target; // destroying the target takes its card away
    EXPECT_TRUE(card.isNull());
}
