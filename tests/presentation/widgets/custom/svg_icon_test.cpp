#include "presentation/widgets/custom/svg_icon.h"

#include "core/theme/palette.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The columns and rows of `image` that hold any painted pixel.
QRect paintedArea(const QImage &image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                area |= QRect(x, y, 1, 1);
    return area;
}

QImage painted(const QString &path, QSize canvas, QRectF box)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EXPECT_TRUE(SvgIcon::paint(painter, box, path, palette::textPrimary));
    return image;
}

} // namespace

TEST(SvgIconPaint, AWideDrawingFillsTheWidthOfItsBoxAndKeepsItsProportions)
{
    // The product name is 96 × 10: in a 192 × 60 box it is drawn 192 × 20, centred.
    const QRect area = paintedArea(painted(QStringLiteral(":/assets/icons/kestrevan_name_logo.svg"), {192, 60},
                                           QRectF(0, 0, 192, 60)));
    EXPECT_GT(area.width(), 192 * 0.8); // a square would be at most 60 wide
    EXPECT_LE(area.height(), 21);
    EXPECT_GE(area.top(), 19);
    EXPECT_LE(area.bottom(), 41);
}

TEST(SvgIconPaint, ASquareIconInAWideBoxIsASquareInItsMiddle)
{
    const QRect area = paintedArea(painted(QStringLiteral(":/assets/icons/Chevron.svg"), {120, 40},
                                           QRectF(0, 0, 120, 40)));
    ASSERT_FALSE(area.isEmpty());
    EXPECT_GE(area.left(), 40);
    EXPECT_LE(area.right(), 80);
}
