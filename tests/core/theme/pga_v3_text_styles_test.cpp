/*
 * Checks the size, line height, spacing, digit style and colour of the text styles at known text
 * units. The styles read the global UiScale when they are called, so the fixture sets it before
 * each test and restores it afterwards, and a test that changes the scale must build its styles
 * after doing so. The width test also needs the bundled fonts, which the fixture registers.
 */
#include "core/theme/pga_v3_text_styles.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Every case runs at a known text unit and puts the scaler back.
class PgaV3TextStylesTest : public ::testing::Test {
protected:
    // The old layout and zoom are saved in the initialiser list, before the body overwrites them.
    PgaV3TextStylesTest() : m_layout(UiScale::instance().layoutSize()), m_zoom(UiScale::instance().zoom())
    {
        registerBundledFonts();
        UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.0);
    }
    // Runs after a failed assertion too, so a test that stops at unit 2 does not leave that scale
    // to the next one.
    ~PgaV3TextStylesTest() override { UiScale::instance().apply(m_layout, m_zoom); }

private:
    QSizeF m_layout;
    double m_zoom;
};

} // namespace

TEST_F(PgaV3TextStylesTest, TheDefaultsOfEveryStyle)
{
    const struct {
        const char *name;
        TextStyle style;
        QString family;
        double size;
        int weight;
        // A factor of the font size, not pixels: 17/12 at size 12 gives a 17 px line. An empty
        // value means the style sets no height.
        std::optional<double> height;
        std::optional<double> spacing;
        bool tabular;
        QRgb color;
    } rows[] = {
        {"number", PgaV3TextStyles::number(), fonts::kGeistMono, 12, 500, 17.0 / 12, std::nullopt, true, 0xFFC5DCFF},
        {"numberMd", PgaV3TextStyles::numberMd(), fonts::kRajdhani, 17, 600, 21.0 / 17, 0.0, true, 0xFFC5DCFF},
        {"numberLg", PgaV3TextStyles::numberLg(), fonts::kRajdhani, 23, 600, 27.0 / 23, 0.0, true, 0xFFC5DCFF},
        {"numberXl", PgaV3TextStyles::numberXl(), fonts::kRajdhani, 31, 600, 35.0 / 31, 0.0, true, 0xFFC5DCFF},
        {"label", PgaV3TextStyles::label(), fonts::kRajdhani, 11, 600, 15.0 / 11, 1.54, false, 0xFF7088A8},
        {"pill", PgaV3TextStyles::pill(0xFF44D37A), fonts::kRajdhani, 10, 600, std::nullopt, 0.8, false, 0xFF44D37A},
        {"body", PgaV3TextStyles::body(), fonts::kGeist, 12, 400, 1.55, std::nullopt, false, 0xFF8FA6C4},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.style.family, row.family);
        // The fallback of -1 turns a missing size into a normal failure, because no row expects
        // it.
        EXPECT_DOUBLE_EQ(row.style.size.value_or(-1), row.size);
        EXPECT_EQ(row.style.weight, row.weight);
        EXPECT_EQ(row.style.height.has_value(), row.height.has_value());
        if (row.height)
            EXPECT_DOUBLE_EQ(*row.style.height, *row.height);
        // Compares the optionals themselves, so a spacing left unset differs from an explicit 0.0.
        EXPECT_EQ(row.style.letterSpacing, row.spacing);
        EXPECT_EQ(row.style.usesTabularFigures(), row.tabular);
        EXPECT_EQ(row.style.color, row.color);
    }
}

TEST_F(PgaV3TextStylesTest, CallersSizesKeepTheLineFactor)
{
    const TextStyle small = PgaV3TextStyles::number({.size = 10});
    EXPECT_DOUBLE_EQ(*small.size, 10);
    // A size of 10 gives a line of about 14.17 px; 17/10 would hold it at 17 px.
    EXPECT_DOUBLE_EQ(*small.height, 17.0 / 12) << "not recomputed as 17/10";
    const TextStyle muted = PgaV3TextStyles::number({.color = 0xFF7088A8});
    EXPECT_EQ(muted.color, 0xFF7088A8u);
    EXPECT_DOUBLE_EQ(*muted.size, 12);
    const TextStyle large = PgaV3TextStyles::numberLg({.size = 19});
    EXPECT_DOUBLE_EQ(*large.size, 19);
    EXPECT_DOUBLE_EQ(*large.height, 27.0 / 23);
}

TEST_F(PgaV3TextStylesTest, SizesFollowTheTextUnitAndSpacingDoesNot)
{
    UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 2.0);
    // The doubled sizes below hold only at text unit 2, so the test stops if the scale did not
    // take effect.
    ASSERT_DOUBLE_EQ(UiScale::instance().textUnit(), 2.0);
    const TextStyle label = PgaV3TextStyles::label();
    EXPECT_DOUBLE_EQ(*label.size, 22);
    // Spacing is in fixed pixels: it stays 1.54 while the size doubles from 11 to 22.
    EXPECT_DOUBLE_EQ(*label.letterSpacing, 1.54);
    EXPECT_DOUBLE_EQ(*PgaV3TextStyles::number().size, 24);
    EXPECT_DOUBLE_EQ(*PgaV3TextStyles::pill(0xFFFF4D4D).letterSpacing, 0.8);
    // Built at the moment of the call: back at unit 1 the next style is small again.
    UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.0);
    EXPECT_DOUBLE_EQ(*PgaV3TextStyles::label().size, 11);
}

TEST_F(PgaV3TextStylesTest, TabularStylesGiveEveryDigitTheSameWidth)
{
    for (const TextStyle &style : {PgaV3TextStyles::number(), PgaV3TextStyles::numberMd(), PgaV3TextStyles::numberXl()}) {
        SCOPED_TRACE(style.family->toStdString());
        EXPECT_DOUBLE_EQ(TextPainter::width(style, QStringLiteral("1111")),
                         TextPainter::width(style, QStringLiteral("8888")));
    }
    // Rajdhani's own figures are proportional: without the tabular switch "1" is narrower.
    const TextStyle pill = PgaV3TextStyles::pill(0xFF44D37A);
    // Shows that the equal widths above come from the tabular setting and not from Rajdhani
    // itself.
    EXPECT_LT(TextPainter::width(pill, QStringLiteral("1111")), TextPainter::width(pill, QStringLiteral("8888")));
}
