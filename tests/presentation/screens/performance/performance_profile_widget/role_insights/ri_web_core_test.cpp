/*
 * Checks the breathing core at the centre of the web wheel, from its numbers to its pixels.
 * Geometry, mark bounds, paint size, a still flag and an animation value go into
 * PerfCoreMetrics::resolve, which gives the sizes to draw with or nothing at all. RiWebCore
 * supplies the last two from its breath state: animating, held while the app is hidden, or still
 * under reduced motion. Lifecycle and motion override are shared by the whole process, so a test
 * about a core's starting state sets them before it makes the core.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/perf_core_metrics.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/perf_core_painter.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/ri_web_core.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"

#include "../../../../widgets/custom/perf_skin_fixture.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>

using namespace kestrevan;

namespace {

constexpr double kCoreNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kCoreInf = std::numeric_limits<double>::infinity();

TEST(PerfCoreMetricsTest, AWheelOf330HasTheCoresSizes)
{
    const RiRadarGeometry geometry = riWebGeometry(8, 2, 330);
    const std::optional<PerfCoreMetrics> m =
        PerfCoreMetrics::resolve(geometry, QRectF(0, 0, 880, 1000), QSizeF(330, 330), false, 0.8);
    ASSERT_TRUE(m);
    // The span is 165 - 330 / 6 = 110 and the unit u is a 112th of it, 0.982. The hub takes 0.3 ×
    // 110 = 33, the disc 33 - 4.5 u = 28.58, and the ring lies one u outside the disc at 29.56.
    EXPECT_DOUBLE_EQ(geometry.span(), 110);
    EXPECT_NEAR(m->unit, 0.982, 0.0005);
    EXPECT_DOUBLE_EQ(m->hubRadius, 33);
    EXPECT_NEAR(m->discRadius, 28.58, 0.005);
    EXPECT_NEAR(m->ringRadius, 29.56, 0.005);
    EXPECT_EQ(m->centre, QPointF(165, 165));
    // The still breath 0.8 under the breathing formulas.
    EXPECT_NEAR((m->breath - 0.15) / 0.85, 0.7647, 0.0001);
    // With 0.7647 as the share of the way from 0.15 to 1, scale is 0.92 + 0.18 × 0.7647 = 1.058
    // and glow is 0.4 + 0.6 × 0.7647 = 0.859.
    EXPECT_NEAR(m->scale, 1.058, 0.0005);
    EXPECT_NEAR(m->glow, 0.859, 0.0005);
    EXPECT_NEAR(m->outerGlowWidth, 14 * m->unit * m->scale, 1e-12);
    EXPECT_NEAR(m->haloRadius, 0.72 * m->discRadius * m->scale, 1e-12);
    // The mark: 38 u tall, as wide as the bounds' shape, centred.
    ASSERT_TRUE(m->markRect);
    EXPECT_NEAR(m->markRect->height(), 38 * m->unit, 1e-9);
    // 0.88 is the shape of the bounds passed in, 880 / 1000, so the mark comes out about 32.8 wide
    // and 37.3 tall.
    EXPECT_NEAR(m->markRect->width(), 38 * m->unit * 0.88, 1e-9);
    EXPECT_EQ(m->markRect->center(), QPointF(165, 165));
    // A Gaussian blur has all but faded three sigmas out, so the glow gets that much room beside
    // the mark.
    EXPECT_NEAR(m->markGlowBounds->left(), m->markRect->left() - 3 * m->markSigma, 1e-9);
    EXPECT_NEAR(m->markFillBounds->top(), m->markRect->top() - 2 * m->unit, 1e-9);
}

TEST(PerfCoreMetricsTest, StillAndOddBreathValues)
{
    const RiRadarGeometry geometry = riWebGeometry(8, 2, 330);
    struct Row {
        bool still;
        double animation;
        double breath, scale, glow;
    };
    // A still core skips the breathing formulas: scale is 1 and glow is the breath itself.
    // Otherwise the breath is clamped to 0–1, so 3.0 acts as 1. For -1.0 the breath is 0, and the
    // share (0 - 0.15) / 0.85 is held at 0 as well, which leaves scale at 0.92 and glow at 0.4.
    // NaN, and infinity in the still row, fall back to 0.8.
    const Row rows[] = {
        {true, 0.8, 0.8, 1.0, 0.8},
        {false, kCoreNaN, 0.8, 0.92 + 0.18 * 0.65 / 0.85, 0.4 + 0.6 * 0.65 / 0.85},
        {false, 3.0, 1.0, 1.10, 1.0},
        {false, -1.0, 0.0, 0.92, 0.4},
        {true, kCoreInf, 0.8, 1.0, 0.8},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.animation);
        const auto m = PerfCoreMetrics::resolve(geometry, std::nullopt, QSizeF(330, 330), row.still, row.animation);
        ASSERT_TRUE(m);
        EXPECT_NEAR(m->breath, row.breath, 1e-12);
        EXPECT_NEAR(m->scale, row.scale, 1e-12);
        EXPECT_NEAR(m->glow, row.glow, 1e-12);
        EXPECT_FALSE(m->markRect) << "no bounds, no mark";
        EXPECT_FALSE(m->markGlowBounds);
        EXPECT_FALSE(m->markFillBounds);
    }
    // Sigma stays within 0.01 to 64. NaN compares false with both limits, so a plain clamp would
    // let it through; it has to end at the lower one.
    EXPECT_DOUBLE_EQ(PerfCoreMetrics::sigma(kCoreNaN), 0.01);
    EXPECT_DOUBLE_EQ(PerfCoreMetrics::sigma(0), 0.01);
    EXPECT_DOUBLE_EQ(PerfCoreMetrics::sigma(100), 64);
}

TEST(PerfCoreMetricsTest, DegenerateSizesResolveToNothingAndDrawNothing)
{
    struct Row {
        const char *what;
        double wheel;
        QSizeF paint;
        std::optional<QRectF> bounds;
    };
    const Row rows[] = {
        {"zero paint size", 330, QSizeF(0, 0), std::nullopt},
        {"negative paint size", 330, QSizeF(-5, 330), std::nullopt},
        {"infinite paint size", 330, QSizeF(kCoreInf, 330), std::nullopt},
        {"NaN paint size", 330, QSizeF(330, kCoreNaN), std::nullopt},
        {"zero wheel", 0, QSizeF(330, 330), std::nullopt},
        {"NaN wheel", kCoreNaN, QSizeF(330, 330), std::nullopt},
        {"negative wheel", -330, QSizeF(330, 330), std::nullopt},
        // A wheel so small that the disc has no radius left: 0.3 d ≤ 4.5 d / 112 never holds, so
        // only a span of 0 or less gets here; the checks above cover it.
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        RiRadarGeometry geometry = riWebGeometry(4, 1, 330);
        // The bad value is written over a valid geometry, so it reaches resolve whatever
        // riWebGeometry would make of it. Dividing by 6 keeps inner in its usual proportion to the
        // wheel.
        geometry.size = row.wheel;
        geometry.inner = row.wheel / 6;
        EXPECT_FALSE(PerfCoreMetrics::resolve(geometry, row.bounds, row.paint, false, 0.5));
        PerfCorePainter painter;
        painter.geometry = geometry;
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.paint(p, row.paint);
        p.end();
        // Samples every seventh pixel, 0 to 63 in both directions, which makes 100 points for each
        // case.
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 64; x += 7)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
    }
}

TEST(RiWebCoreLogoTest, VisibleBoundsHoldEveryPixelAboveAlphaEight)
{
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    EXPECT_FALSE(RiWebCoreLogo::visibleBounds(image));
    // This pixel stays in the image for the rest of the test. If it counted, the left edge
    // expected below would be 3 and not 5.
    image.setPixel(3, 4, qRgba(0, 0, 0, 8));
    EXPECT_FALSE(RiWebCoreLogo::visibleBounds(image)) << "alpha 8 does not count";
    image.setPixel(5, 2, qRgba(0, 0, 0, 9));
    EXPECT_EQ(RiWebCoreLogo::visibleBounds(image), QRect(5, 2, 1, 1));
    image.setPixel(17, 8, qRgba(255, 0, 0, 255));
    // A QRect made from two points includes both, so this one is 13 × 7 pixels.
    EXPECT_EQ(RiWebCoreLogo::visibleBounds(image), QRect(QPoint(5, 2), QPoint(17, 8)));
}

TEST(RiWebCoreLogoTest, TheMarkIsRasterisedAtTenTimesItsSize)
{
    const RiWebCoreLogo logo = RiWebCoreLogo::load(QStringLiteral(":/assets/icons/kestrevan_appbar_logo.svg"));
    ASSERT_FALSE(logo.raster.isNull());
    EXPECT_EQ(logo.raster.size(), QSize(880, 1000));
    ASSERT_TRUE(logo.bounds);
    EXPECT_TRUE(logo.raster.rect().contains(*logo.bounds));
    EXPECT_GT(logo.bounds->width(), 800);
    // A path that cannot be loaded gives a null raster, so isNull() is the check for it.
    EXPECT_TRUE(RiWebCoreLogo::load(QStringLiteral(":/no/such/mark.svg")).raster.isNull());
}

TEST(RiWebCoreBreathTest, TheStillTimeGivesABreathOfEightTenths)
{
    const double t = RiWebCore::breathStillT();
    EXPECT_GT(t, 0);
    EXPECT_LT(t, 1);
    // breathStillT is the time at which the tween yields 0.8. The tween is not linear: an even run
    // from 0.15 to 1 would get there at 0.65 / 0.85 ≈ 0.76, whereas the core below starts near
    // 0.72.
    EXPECT_NEAR(RiWebCore::breathTween(t), 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(RiWebCore::breathTween(0), 0.15);
    EXPECT_DOUBLE_EQ(RiWebCore::breathTween(1), 1.0);
}

class RiWebCoreTest : public test::PerfSkinFixture {
protected:
    // The lifecycle state and motion override in force at this call decide how the core starts.
    // Draining lets queued events be handled before a test reads the state.
    std::unique_ptr<RiWebCore> makeCore()
    {
        auto core = std::make_unique<RiWebCore>(riWebGeometry(8, 2, 330), 330);
        core->show();
        test::drainEvents();
        return core;
    }
    static QString breathOfLine()
    {
        const QString line = ForegroundGateDiagnostics::line(&AppLifecycle::instance());
        // " breath=" is 8 characters long, and mid() then takes everything up to the end of the
        // line.
        return line.mid(line.indexOf(QStringLiteral(" breath=")) + 8);
    }
};

TEST_F(RiWebCoreTest, ItBreathesInTheForegroundAndHoldsItsLookBehind)
{
    auto core = makeCore();
    EXPECT_EQ(core->breathState(), QStringLiteral("animating"));
    EXPECT_EQ(breathOfLine(), QStringLiteral("animating"));
    EXPECT_NEAR(core->animationValue(), 0.8, 1e-6) << "it starts from the still breath";

    // Forwards from t ≈ 0.72 to 1, then back: after a full period it is past the top again.
    advance(600);
    // Only the order of the values is checked, above 0.8 after 600 ms and lower again after 1500
    // ms in all, so the test does not depend on the exact curve.
    const double rising = core->animationValue();
    EXPECT_GT(rising, 0.8);
    advance(900);
    EXPECT_LT(core->animationValue(), rising);

    setLifecycle(LifecycleState::Hidden);
    EXPECT_EQ(core->breathState(), QStringLiteral("held"));
    const double held = core->animationValue();
    advance(700);
    EXPECT_EQ(core->animationValue(), held);

    setLifecycle(LifecycleState::Resumed);
    EXPECT_EQ(core->breathState(), QStringLiteral("animating"));
    EXPECT_NEAR(core->animationValue(), held, 1e-9) << "it resumes where it was held";
    // About one frame at 60 Hz, enough to show that the value really moves again and is not just
    // reported as animating.
    advance(16);
    EXPECT_NE(core->animationValue(), held);
}

TEST_F(RiWebCoreTest, ReducedMotionKeepsItStill)
{
    MotionEnvironment::setReducedOverride(true);
    auto core = makeCore();
    EXPECT_EQ(core->breathState(), QStringLiteral("still"));
    EXPECT_DOUBLE_EQ(core->animationValue(), 0.8);
    // The same breath of 0.8 gives scale 1 and glow 0.8 here, against 1.058 and 0.859 for a core
    // that is not still.
    const auto m = PerfCoreMetrics::resolve(core->web(), std::nullopt, QSizeF(330, 330), core->isStill(),
                                            core->animationValue());
    EXPECT_DOUBLE_EQ(m->scale, 1);
    EXPECT_DOUBLE_EQ(m->glow, 0.8);

    setLifecycle(LifecycleState::Hidden);
    setLifecycle(LifecycleState::Resumed);
    EXPECT_EQ(core->breathState(), QStringLiteral("still")) << "a return to the front starts nothing";

    // The setting lifts while the window is in front: it breathes again.
    MotionEnvironment::setReducedOverride(false);
    // The core has to be told to read the setting again; the probe test below shows one keeping
    // its state when only the override changes.
    core->applyMotionSetting();
    EXPECT_EQ(core->breathState(), QStringLiteral("animating"));
    MotionEnvironment::setReducedOverride(true);
    core->applyMotionSetting();
    EXPECT_EQ(core->breathState(), QStringLiteral("still"));
    EXPECT_DOUBLE_EQ(core->animationValue(), 0.8);
}

TEST_F(RiWebCoreTest, ACoreMadeInTheBackgroundHoldsTheStillBreathUntilItReturns)
{
    setLifecycle(LifecycleState::Hidden);
    auto core = makeCore();
    EXPECT_EQ(core->breathState(), QStringLiteral("held"));
    advance(500);
    EXPECT_NEAR(core->animationValue(), 0.8, 1e-9);
    // Held is not still: the breathing formulas keep applying, so scale is 1.058 and not 1. The
    // core therefore does not jump in size when the breath carries on after the return.
    const auto m = PerfCoreMetrics::resolve(core->web(), std::nullopt, QSizeF(330, 330), core->isStill(),
                                            core->animationValue());
    EXPECT_NEAR(m->scale, 1.058, 0.0005);
    EXPECT_NEAR(m->glow, 0.859, 0.0005);

    // Lifting reduced motion in the background leaves it held.
    core->applyMotionSetting();
    EXPECT_EQ(core->breathState(), QStringLiteral("held"));
    setLifecycle(LifecycleState::Resumed);
    EXPECT_EQ(core->breathState(), QStringLiteral("animating"));
}

TEST_F(RiWebCoreTest, TheNewestCoreHoldsTheProbeAndTheOlderLeavesItAlone)
{
    EXPECT_EQ(breathOfLine(), QStringLiteral("none"));
    // One core is made still and the other animating, so the word in the diagnostics line tells
    // which of them the probe reads.
    MotionEnvironment::setReducedOverride(true);
    auto older = makeCore();
    EXPECT_EQ(breathOfLine(), QStringLiteral("still"));
    MotionEnvironment::setReducedOverride(false);
    auto newer = makeCore();
    EXPECT_EQ(older->breathState(), QStringLiteral("still"));
    EXPECT_EQ(breathOfLine(), QStringLiteral("animating"));
    // The probe belongs to the newer core by now, so destroying the older one must not clear it.
    // Once the holder itself goes, the line reads none.
    older.reset();
    EXPECT_EQ(breathOfLine(), QStringLiteral("animating"));
    newer.reset();
    EXPECT_EQ(breathOfLine(), QStringLiteral("none"));
}

TEST_F(RiWebCoreTest, TheMarkLoadsOnceAndIsDrawnInTheCentre)
{
    auto core = makeCore();
    ASSERT_TRUE(test::waitUntil([&] { return !core->logo().isNull(); }));
    // The raster arrives after construction, hence the wait above. cacheKey identifies the pixel
    // data, so an equal key later on means that the mark was not loaded again.
    const qint64 raster = core->logo().cacheKey();
    EXPECT_TRUE(core->logoBounds());

    // Moving the core to another parent (a switch of views) keeps its state and its raster.
    QWidget other;
    // Qt hides a visible widget when its parent changes, so the core goes through a hide here
    // while the app stays in the foreground.
    core->setParent(&other);
    other.show();
    test::drainEvents();
    EXPECT_EQ(core->logo().cacheKey(), raster);
    EXPECT_EQ(core->breathState(), QStringLiteral("animating"));

    QImage image(330, 330, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    core->painter().paint(p, QSizeF(330, 330));
    p.end();
    const QColor mark = QColor::fromRgba(image.pixel(165 - 12, 165)); // the K's stem
    EXPECT_GT(mark.red(), 200) << "the mark is light";
    // 25 above the centre falls between the mark, which ends about 19 out, and the edge of the
    // disc at about 28.6.
    const QColor disc = QColor::fromRgba(image.pixel(165, 165 - 25));
    EXPECT_EQ(disc.alpha(), 255);
    EXPECT_LT(disc.red(), 80) << "the disc is dark";
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << "nothing outside the core";
    // Gives the core back to its unique_ptr alone. Locals die in reverse order, so other goes
    // first and would delete a core that is still its child, and the unique_ptr would then delete
    // it a second time. An ASSERT that returns between the two setParent calls would skip this
    // line, which is why the checks there are EXPECTs.
    core->setParent(nullptr);
}

} // namespace
