#include "presentation/widgets/motion/count_up_text.h"
#include "presentation/widgets/motion/page_entrance.h"
#include "presentation/widgets/motion/shake.h"
#include "presentation/widgets/motion/swap_content.h"

#include "motion_test_fixture.h"
#include "wait.h"

#include <QPointer>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class SwapBox final : public QWidget {
public:
    explicit SwapBox(QSize size = {100, 40}) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

class MotionKitTest : public test::MotionTest {
protected:
    template <typename W> W *show(W *widget)
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        widget->setParent(window.get());
        widget->setGeometry(0, 0, 400, 300);
        window->show();
        return widget;
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(MotionKitTest, CountUpFormatsWithFixedDecimalsRoundingHalvesAway)
{
    struct Row {
        double value;
        int decimals;
        QString prefix, suffix;
        QString text;
    };
    const Row rows[] = {
        {87.456, 2, {}, {}, QStringLiteral("87.46")},
        {0, 2, {}, {}, QStringLiteral("0.00")},
        {73.5, 2, {}, {}, QStringLiteral("73.50")},
        {0.125, 2, {}, {}, QStringLiteral("0.13")}, // an exact half
        {2.5, 0, {}, {}, QStringLiteral("3")},
        {-2.5, 0, {}, {}, QStringLiteral("-3")},
        {61.04, 1, QStringLiteral("+"), QStringLiteral(" pts"), QStringLiteral("+61.0 pts")},
    };
    for (const Row &r : rows) {
        CountUpText text(r.value, {.decimals = r.decimals, .prefix = r.prefix, .suffix = r.suffix});
        EXPECT_EQ(text.format(r.value), r.text) << r.value;
    }
}

TEST_F(MotionKitTest, CountUpRunsFromZeroAndEndsExactlyOnItsValue)
{
    auto *score = show(new CountUpText(73.5));
    EXPECT_EQ(score->accessibleName(), QStringLiteral("73.50"));
    EXPECT_TRUE(score->style().usesTabularFigures());
    EXPECT_EQ(score->text(), QStringLiteral("0.00"));
    advance(160);
    const double shown = score->text().toDouble();
    EXPECT_GT(shown, 0.0);
    EXPECT_LT(shown, 73.5);
    EXPECT_NEAR(shown, 73.5 * score->progress(), 0.006);
    EXPECT_EQ(score->accessibleName(), QStringLiteral("73.50")) << "only the final number is announced";
    advance(460);
    EXPECT_EQ(score->text(), QStringLiteral("73.50"));
    EXPECT_FALSE(score->controller().isAnimating());
}

TEST_F(MotionKitTest, CountUpCountsAgainOnEveryTabEntryUnlessMotionIsReduced)
{
    auto *score = new CountUpText(42);
    auto *entrance = show(new PageEntrance(score, 0));
    advance(700);
    entrance->setGeneration(1);
    EXPECT_EQ(score->text(), QStringLiteral("0.00")) << "counts again from zero";
    advance(700);
    EXPECT_EQ(score->text(), QStringLiteral("42.00"));

    MotionEnvironment::setReducedOverride(true);
    auto *calm = new CountUpText(42);
    auto *calmEntrance = show(new PageEntrance(calm, 0));
    EXPECT_EQ(calm->text(), QStringLiteral("42.00")) << "the final number at once";
    calmEntrance->setGeneration(1);
    EXPECT_EQ(calm->text(), QStringLiteral("42.00"));
    EXPECT_FALSE(calm->controller().isAnimating());
}

TEST_F(MotionKitTest, CountUpStartedInTheBackgroundShowsTheFinalNumber)
{
    setLifecycle(LifecycleState::Hidden);
    auto *score = show(new CountUpText(9.99));
    EXPECT_EQ(score->text(), QStringLiteral("9.99"));
}

TEST_F(MotionKitTest, ShakeOffsetDiesOutOverThreeOscillations)
{
    EXPECT_DOUBLE_EQ(Shake::offsetAt(0.0, 8), 0.0);
    EXPECT_DOUBLE_EQ(Shake::offsetAt(1.0, 8), 0.0);
    EXPECT_NEAR(Shake::offsetAt(1.0 / 6.0, 8), 0.0, 1e-9); // a zero crossing
    double peak = 0;
    double peakAt = 0;
    for (int i = 1; i < 1000; ++i) {
        const double t = i / 1000.0;
        if (std::abs(Shake::offsetAt(t, 8)) > peak) {
            peak = std::abs(Shake::offsetAt(t, 8));
            peakAt = t;
        }
    }
    EXPECT_NEAR(peak, 7.35, 0.01);
    EXPECT_NEAR(peakAt, 0.08, 0.005);
}

TEST_F(MotionKitTest, ShakeFiresOncePerChangeOfItsTrigger)
{
    auto *child = new SwapBox;
    auto *shake = show(new Shake(child, 0));
    const int restX = child->x();
    shake->setTrigger(0);
    EXPECT_FALSE(shake->isShaking()) << "the same trigger does nothing";

    shake->setTrigger(1);
    EXPECT_TRUE(shake->isShaking());
    advance(32);
    EXPECT_NE(child->x(), restX) << "the live child moves";
    EXPECT_EQ(child->x() - restX, static_cast<int>(std::lround(shake->dx())));

    advance(96);
    const double before = shake->progress();
    shake->setTrigger(2); // a new value while shaking restarts from 0
    EXPECT_LT(shake->progress(), before);
    EXPECT_DOUBLE_EQ(shake->progress(), 0.0);
    advance(336);
    EXPECT_FALSE(shake->isShaking());
    EXPECT_EQ(child->x(), restX);

    shake->setChild(new SwapBox); // a new child without a new trigger: no shake
    EXPECT_FALSE(shake->isShaking());
}

TEST_F(MotionKitTest, ShakeDoesNothingInTheBackgroundOrUnderReducedMotion)
{
    auto *shake = show(new Shake(new SwapBox, 0));
    setLifecycle(LifecycleState::Inactive);
    shake->setTrigger(1);
    EXPECT_FALSE(shake->isShaking());
    setLifecycle(LifecycleState::Resumed);
    MotionEnvironment::setReducedOverride(true);
    shake->setTrigger(2);
    EXPECT_FALSE(shake->isShaking());
    EXPECT_EQ(shake->trigger(), 2);
}

TEST_F(MotionKitTest, SwapWaitsWhileTheOldChildFadesThenRisesIn)
{
    auto *first = new SwapBox;
    auto *swap = show(new SwapContent(first, QStringLiteral("debrief")));
    EXPECT_DOUBLE_EQ(swap->valueOf(first), 1.0) << "the first child stands at once";
    QPointer<QWidget> old = first;
    auto *second = new SwapBox;
    swap->setChild(second, QStringLiteral("scorecard"));
    EXPECT_EQ(swap->currentChild(), second);
    EXPECT_EQ(swap->leavingChildren(), QList<QWidget *>{first});

    advance(48);
    EXPECT_NEAR(swap->valueOf(first), MotionCurves::exitReverse().transform(1.0 - 48.0 / 120.0), 1e-9);
    EXPECT_DOUBLE_EQ(swap->offsetOf(first), 0.0) << "a leaving child fades in place";
    EXPECT_DOUBLE_EQ(swap->valueOf(second), 0.0) << "the new child waits";
    advance(64); // 112 ms
    EXPECT_DOUBLE_EQ(swap->valueOf(second), 0.0);
    advance(48); // 160 ms: the old one is gone, the new one rises
    test::drainEvents();
    EXPECT_TRUE(old.isNull()) << "removed when it reached 0";
    EXPECT_GT(swap->valueOf(second), 0.0);
    EXPECT_NEAR(swap->offsetOf(second), (1.0 - swap->valueOf(second)) * 8.0, 1e-9);
    advance(192);
    EXPECT_DOUBLE_EQ(swap->valueOf(second), 1.0);
    EXPECT_DOUBLE_EQ(swap->offsetOf(second), 0.0);
    EXPECT_EQ(second->geometry().topLeft(), QPoint(0, 0)) << "at rest the live child stands in place";
}

TEST_F(MotionKitTest, SwapUnderReducedMotionFadesLinearlyWithoutMoving)
{
    MotionEnvironment::setReducedOverride(true);
    auto *first = new SwapBox;
    auto *swap = show(new SwapContent(first));
    auto *second = new SwapBox;
    swap->setChild(second);
    advance(48);
    EXPECT_NEAR(swap->valueOf(second), 48.0 / 120.0, 1e-9);
    EXPECT_NEAR(swap->valueOf(first), 1.0 - 48.0 / 120.0, 1e-9);
    EXPECT_DOUBLE_EQ(swap->offsetOf(second), 0.0);
}

TEST_F(MotionKitTest, SwappingTwiceQuicklyStacksTwoFadingChildrenBelowTheNewest)
{
    auto *a = new SwapBox;
    auto *swap = show(new SwapContent(a));
    auto *b = new SwapBox;
    swap->setChild(b);
    advance(48);
    auto *c = new SwapBox;
    swap->setChild(c);
    EXPECT_EQ(swap->stackedChildren(), (QList<QWidget *>{a, b, c}));
    EXPECT_EQ(swap->leavingChildren(), (QList<QWidget *>{a, b}));
    EXPECT_DOUBLE_EQ(swap->valueOf(b), 0.0) << "b was still waiting: it never flashes in";
    advance(400);
    test::drainEvents();
    EXPECT_EQ(swap->stackedChildren(), QList<QWidget *>{c});
}

TEST_F(MotionKitTest, SwapReplacesAtOnceInTheBackgroundAndKeepsTheSameChild)
{
    auto *a = new SwapBox;
    auto *swap = show(new SwapContent(a, QStringLiteral("tab-a")));
    auto *sameKey = new SwapBox;
    swap->setChild(sameKey, QStringLiteral("tab-a"));
    EXPECT_EQ(swap->stackedChildren(), QList<QWidget *>{sameKey}) << "same key: no transition";
    EXPECT_DOUBLE_EQ(swap->valueOf(sameKey), 1.0);

    setLifecycle(LifecycleState::Hidden);
    auto *b = new SwapBox;
    swap->setChild(b, QStringLiteral("tab-b"));
    EXPECT_EQ(swap->stackedChildren(), QList<QWidget *>{b});
    EXPECT_DOUBLE_EQ(swap->valueOf(b), 1.0);
}
