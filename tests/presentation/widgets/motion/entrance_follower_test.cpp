#include "presentation/widgets/motion/entrance_follower.h"
#include "presentation/widgets/motion/page_entrance.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// A view that follows its entrance and keeps what it hears.
class View final : public QWidget {
public:
    View()
        : follower(
              this, [this] { ++firstShown; }, [this] { heard.append(follower.recordedGeneration()); })
    {
    }

    EntranceFollower follower;
    int firstShown = 0;
    QList<std::optional<int>> heard;

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        follower.handle(event);
        return handled;
    }
};

using Heard = QList<std::optional<int>>;

} // namespace

TEST(EntranceFollowerTest, RecordsTheGenerationWhenFirstShownThenReportsEachNewOne)
{
    QWidget window;
    auto *view = new View;
    auto *entrance = new PageEntrance(view, 3, &window);
    entrance->setGeneration(4);
    EXPECT_FALSE(view->follower.hasResolved()) << "nothing is followed before the first show";

    window.show();
    EXPECT_TRUE(view->follower.hasResolved());
    EXPECT_EQ(view->firstShown, 1);
    EXPECT_EQ(view->follower.entrance(), entrance);
    EXPECT_EQ(view->follower.recordedGeneration(), 4);
    EXPECT_TRUE(view->heard.isEmpty()) << "the first generation is recorded, not reported";

    entrance->setGeneration(5);
    EXPECT_EQ(view->heard, Heard{5});
    view->hide();
    view->show();
    EXPECT_EQ(view->heard, Heard{5}) << "shown again under the same generation";
    EXPECT_EQ(view->firstShown, 1);
}

TEST(EntranceFollowerTest, FollowsTheEntranceOfWhereverTheViewMoves)
{
    QWidget window;
    auto *tabA = new PageEntrance(new QWidget, 1, &window);
    auto *tabB = new PageEntrance(new QWidget, 7, &window);
    auto *container = new QWidget(tabA->child());
    auto *view = new View;
    view->setParent(container);
    window.show();
    EXPECT_EQ(view->follower.recordedGeneration(), 1);

    // Moved itself: it reads the new tab at once and hears only that one from then on.
    view->setParent(tabB->child());
    view->show();
    EXPECT_EQ(view->heard, Heard{7});
    tabA->setGeneration(2);
    tabB->setGeneration(8);
    EXPECT_EQ(view->heard, (Heard{7, 8}));

    // Moved with its container: it notices when it is shown again.
    view->setParent(container);
    view->show();
    EXPECT_EQ(view->heard, (Heard{7, 8, 2}));
    container->setParent(tabB->child());
    EXPECT_EQ(view->heard, (Heard{7, 8, 2})) << "no event of its own yet";
    container->show();
    EXPECT_EQ(view->heard, (Heard{7, 8, 2, 8}));

    // Out of every tab: no generation at all.
    view->setParent(&window);
    view->show();
    EXPECT_EQ(view->heard, (Heard{7, 8, 2, 8, std::nullopt}));
    EXPECT_EQ(view->follower.entrance(), nullptr);
}
