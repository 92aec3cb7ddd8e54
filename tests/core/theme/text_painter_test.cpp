/*
 * Measures text and paints it into small transparent images, then reads the pixels' alpha to see
 * where ink landed. The fixture registers the fonts first, since the styles name bundled families.
 * A painting test passes a lambda to render, and the position tests hand the resulting image to
 * inkColumns and work with column numbers. The expected values are relations between renderings,
 * box edges or plain colours, not stored pictures.
 */
#include "core/theme/app_text_styles.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/ds_type.h"
#include "core/theme/tabular_digits.h"
#include "core/theme/text_painter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

class TextPainterTest : public ::testing::Test {
protected:
    void SetUp() override { registerBundledFonts(); }
};

QImage render(QSize size, const std::function<void(QPainter &)> &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; clearing them to alpha 0 lets the alpha found later
    // count as ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// The first and last columns holding ink, or {-1, -1}.
std::pair<int, int> inkColumns(const QImage &image, int from = 0, int threshold = 64)
{
    int first = -1, last = -1;
    // Columns before from are skipped, but the results are still counted from the image's left
    // edge.
    for (int x = from; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // The default of 64 passes over faint edge pixels; a lower threshold also catches soft
            // glow.
            if (qAlpha(image.pixel(x, y)) > threshold) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

TEST_F(TextPainterTest, DigitsTakeEqualCellsInEveryFamily)
{
    // Rajdhani's digits differ in width ("1" is narrow); in cells every number of the same
    // length is equally wide.
    for (const TextStyle &style :
         {AppTextStyles::numberLgAt(1), AppTextStyles::numberAt(1), DsType::smallTabular()}) {
        SCOPED_TRACE(style.family->toStdString());
        const QFont font = style.font();
        const double cell = TabularDigits::cellWidth(QFontMetricsF(font));
        EXPECT_NEAR(TabularDigits::advance(font, u"1111"), 4 * cell, 1e-9);
        EXPECT_NEAR(TabularDigits::advance(font, u"8888"), 4 * cell, 1e-9);
        // Four digits and one comma on each side, so equal cells give equal totals.
        EXPECT_NEAR(TextPainter::width(style, "1,234"), TextPainter::width(style, "8,888"), 1e-9);
    }
    const QFont rajdhani = AppTextStyles::numberLgAt(1).font();
    // Shows that the font's own 1 is narrower than a cell; otherwise the equalities above could
    // hold without cells.
    EXPECT_LT(QFontMetricsF(rajdhani).horizontalAdvance("1111"), TabularDigits::advance(rajdhani, u"1111"));
    // Other characters keep their natural width; styles without the feature are untouched.
    EXPECT_NEAR(TabularDigits::advance(rajdhani, u"KDA"), QFontMetricsF(rajdhani).horizontalAdvance("KDA"),
                1e-9);
    const TextStyle title = AppTextStyles::titleAt(1);
    EXPECT_NEAR(TextPainter::width(title, "1111"), QFontMetricsF(title.font()).horizontalAdvance("1111"),
                1e-9);
}

TEST_F(TextPainterTest, PaintedDigitsLineUpInColumns)
{
    TextStyle style = AppTextStyles::numberXlAt(1).withColor(0xFFFFFFFF);
    const QFont font = style.font();
    const double cell = TabularDigits::cellWidth(QFontMetricsF(font));
    // The second digit starts in the same column whatever the first one is.
    const auto secondDigit = [&](const QString &text) {
        const QImage image = render(
            {200, 60}, [&](QPainter &p) { TextPainter::drawAtBaseline(p, QPointF(10, 45), text, style); });
        // The scan starts just past the first cell so that the first digit's ink is left out. With
        // a cell of 15.5 it starts at 10 + 15 + 1 = column 26, while the second cell begins at
        // 25.5.
        return inkColumns(image, 10 + static_cast<int>(cell) + 1).first;
    };
    EXPECT_EQ(secondDigit("10"), secondDigit("80"));
    EXPECT_EQ(secondDigit("14"), secondDigit("84"));
}

TEST_F(TextPainterTest, DrawsInTheStyleColourOrThePenColour)
{
    const QRectF box(0, 0, 120, 40);
    // Only fully opaque pixels are used, as they carry the paint colour unmixed; 0 means none was
    // found and fails the comparison.
    const auto inkColour = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    return image.pixel(x, y);
        return QRgb(0);
    };
    const QImage styled = render({120, 40}, [&](QPainter &p) {
        // A pen colour different from the style's shows which of the two wins.
        p.setPen(QColor(0xFF00FF00));
        TextPainter::draw(p, box, Qt::AlignCenter, "WWW", AppTextStyles::headlineAt(1).withColor(0xFFFF0000));
    });
    EXPECT_EQ(inkColour(styled), 0xFFFF0000u);
    // No colour in the style: the ambient (pen) colour.
    const QImage ambient = render({120, 40}, [&](QPainter &p) {
        p.setPen(QColor(0xFF00FF00));
        TextPainter::draw(p, box, Qt::AlignCenter, "WWW", AppTextStyles::button());
    });
    EXPECT_EQ(inkColour(ambient), 0xFF00FF00u);
}

TEST_F(TextPainterTest, AlignsWithinTheBoxAndDrawsTheGlowAroundScores)
{
    const TextStyle plain = AppTextStyles::scoreAt(1).withColor(0xFFFFFFFF);
    const QRectF box(0, 0, 300, 80);
    const double width = TextPainter::width(plain, "88");
    const auto left = inkColumns(render({300, 80}, [&](QPainter &p) {
        TextPainter::draw(p, box, Qt::AlignLeft | Qt::AlignVCenter, "88", plain);
    }));
    const auto right = inkColumns(render({300, 80}, [&](QPainter &p) {
        TextPainter::draw(p, box, Qt::AlignRight | Qt::AlignVCenter, "88", plain);
    }));
    EXPECT_LT(left.first, 8);
    EXPECT_GT(right.second, 300 - 8);
    // The same text has the same side bearings in both images, so its ink moves by the free space,
    // 300 - width; the 1.5 allows for whole columns.
    EXPECT_NEAR(right.first - left.first, 300 - width, 1.5);

    // The glow spreads ink well beyond the glyphs.
    TextStyle glowing = DsType::score();
    const auto withGlow = inkColumns(
        render({300, 80}, [&](QPainter &p) { TextPainter::draw(p, box, Qt::AlignCenter, "88", glowing); }), 0,
        8);
    // Only the shadows go, so both images place the same glyphs alike.
    glowing.shadows.reset();
    const auto withoutGlow = inkColumns(
        render({300, 80}, [&](QPainter &p) { TextPainter::draw(p, box, Qt::AlignCenter, "88", glowing); }), 0,
        8);
    EXPECT_LT(withGlow.first, withoutGlow.first - 2);
    EXPECT_GT(withGlow.second, withoutGlow.second + 2);
}
