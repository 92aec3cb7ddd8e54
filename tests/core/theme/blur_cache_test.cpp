/*
 * Draws squares on small transparent canvases and reads the alpha back, to pin how the cache
 * blurs, reuses and cuts out shapes. The cache and its counters outlive a single test, so tests
 * that count blurs or draw shapes call clearForTesting() first. Painters are closed before their
 * canvas is read.
 */
#include "core/theme/blur_cache.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

QPainterPath square(QRectF r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

QImage canvas()
{
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

long long totalAlpha(const QImage &image)
{
    long long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

} // namespace

TEST(BlurCache, SigmaFollowsTheBlurRadiusRule)
{
    EXPECT_DOUBLE_EQ(BlurCache::sigmaForBlurRadius(0), 0);
    EXPECT_DOUBLE_EQ(BlurCache::sigmaForBlurRadius(-3), 0);
    EXPECT_NEAR(BlurCache::sigmaForBlurRadius(12), 7.4282, 1e-4);
}

TEST(BlurCache, BlurSpreadsInkButKeepsItsAmount)
{
    QImage image = canvas();
    // The temporary painter ends with this statement, so blur() gets an image nobody is painting
    // on.
    QPainter(&image).fillRect(QRect(50, 50, 20, 20), Qt::black);
    const long long before = totalAlpha(image);
    BlurCache::blur(image, 4);
    EXPECT_GT(qAlpha(image.pixel(45, 60)), 0);   // ink beyond the square's edge
    EXPECT_LT(qAlpha(image.pixel(60, 60)), 255); // the middle thinned out
    // The square holds 20 × 20 × 255 = 102000 alpha, so the sum may drift by 3060 at most.
    EXPECT_NEAR(static_cast<double>(totalAlpha(image)), static_cast<double>(before), before * 0.03);
}

TEST(BlurCache, AShapeIsBlurredOnceAndDrawnFromTheCacheAfter)
{
    BlurCache::clearForTesting();
    const QPainterPath shape = square({40, 40, 40, 20});
    QImage first = canvas();
    {
        QPainter p(&first);
        BlurCache::drawShape(p, shape, 0xFF3D8BFF, 6);
    }
    EXPECT_EQ(BlurCache::blursComputed(), 1);

    // The same form elsewhere, and a fade of it through the painter's opacity: no new blur.
    QImage again = canvas();
    {
        QPainter p(&again);
        p.setOpacity(0.3);
        BlurCache::drawShape(p, shape.translated(10, 5), 0xFF3D8BFF, 6);
    }
    EXPECT_EQ(BlurCache::blursComputed(), 1);
    EXPECT_EQ(BlurCache::cachedCount(), 1);

    // Another colour or sigma is another picture.
    QImage other = canvas();
    {
        QPainter p(&other);
        BlurCache::drawShape(p, shape, 0xFFFF0000, 6);
        BlurCache::drawShape(p, shape, 0xFF3D8BFF, 3);
    }
    // One blur from the first drawing plus one each for red and for sigma 3.
    EXPECT_EQ(BlurCache::blursComputed(), 3);
    EXPECT_GT(qAlpha(first.pixel(36, 50)), 0);
}

TEST(BlurCache, ACutOutLeavesTheShapeClear)
{
    BlurCache::clearForTesting();
    const QPainterPath shape = square({40, 40, 40, 20});
    QImage image = canvas();
    {
        QPainter p(&image);
        // The glow is the control moved down 4 px, so it covers rows 44 to 63, while the unmoved
        // control is cut out. Row 66 is then near the glow and row 34 is 10 px above it.
        BlurCache::drawShape(p, shape.translated(0, 4), 0xFFFFFFFF, 7.4282, shape);
    }
    EXPECT_EQ(qAlpha(image.pixel(60, 50)), 0);  // inside the control: nothing
    EXPECT_GT(qAlpha(image.pixel(60, 66)), 40); // below it: the glow, stronger
    EXPECT_GT(qAlpha(image.pixel(60, 66)), qAlpha(image.pixel(60, 34)));
}
