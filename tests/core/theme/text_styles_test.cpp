/*
 * Compares text styles with tables of expected values and checks how those values react to scale.
 * The step functions ending in At take the factor as an argument, plain AppTextStyles getters such
 * as body() take it from the shared UiScale object, and the DsType styles use neither. Because
 * UiScale is shared state, the fixture sets a 1440 x 900 layout around each test, and a nested
 * ScopedLayoutSize changes it for part of one. Other tests cover merging with an ambient style,
 * the text theme built from the steps and the QFont made from a style.
 */
#include "core/theme/app_text_styles.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/ds_type.h"

#include "scoped_layout_size.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrevan;
using kestrevan::test::ScopedLayoutSize;

namespace {

// One step of the type scale as it looks at factor 1; at builds the style for a given factor, and
// the test multiplies px, line and tracking itself.
struct StepRow {
    const char *name;
    std::function<TextStyle(double)> at;
    QString family;
    int weight;
    double px;
    // Height of the line box in px, not the multiple that TextStyle::height holds: headline has 29
    // here and 29 / 27 there.
    double line;
    std::optional<double> trackingEm; // unset: leaves letter spacing to the ambient style
    QRgb color;
    bool tabular;
};

std::vector<StepRow> steps()
{
    const QString R = fonts::kRajdhani, G = fonts::kGeist, M = fonts::kGeistMono;
    return {
        {"score", AppTextStyles::scoreAt, R, 700, 43, 43, 0, 0xFFC5DCFF, true},
        {"headline", AppTextStyles::headlineAt, R, 700, 27, 29, 0, 0xFFC5DCFF, false},
        {"title", AppTextStyles::titleAt, R, 600, 19, 23, 0, 0xFFC5DCFF, false},
        {"control", AppTextStyles::controlAt, R, 600, 16, 19, 0, 0xFFC5DCFF, false},
        {"chip", AppTextStyles::chipAt, R, 600, 12, 15, 0.06, 0xFFC5DCFF, false},
        {"eyebrow", AppTextStyles::eyebrowAt, R, 600, 11, 15, 0.14, 0xFF7088A8, false},
        {"numberLg", AppTextStyles::numberLgAt, R, 600, 23, 27, 0, 0xFFC5DCFF, true},
        {"numberXl", AppTextStyles::numberXlAt, R, 600, 31, 35, 0, 0xFFC5DCFF, true},
        {"body", AppTextStyles::bodyAt, G, 400, 13, 20, std::nullopt, 0xFF8FA6C4, false},
        {"bodyStrong", AppTextStyles::bodyStrongAt, G, 600, 13, 20, std::nullopt, 0xFFC5DCFF, false},
        {"small", AppTextStyles::smallAt, G, 400, 11, 16, std::nullopt, 0xFF8FA6C4, false},
        {"number", AppTextStyles::numberAt, M, 500, 12, 17, std::nullopt, 0xFFC5DCFF, true},
        {"code", AppTextStyles::codeAt, M, 400, 11, 15, std::nullopt, 0xFFC5DCFF, true},
    };
}

class TypeScaleTest : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, so the text unit starts at 1 and the
    // previous layout returns even when an assertion ends the test early.
    ScopedLayoutSize m_canvas{QSizeF(1440, 900)};
};

} // namespace

TEST_F(TypeScaleTest, StepsScaleSizeLineAndTrackingWithTheFactor)
{
    for (const StepRow &row : steps()) {
        // The third factor is 0.888..., the text unit of a window 1280 wide, and has no exact
        // binary form, so rounding is exercised too.
        for (double f : {1.0, 2.0, 1280.0 / 1440}) {
            SCOPED_TRACE(testing::Message() << row.name << " at " << f);
            const TextStyle s = row.at(f);
            EXPECT_EQ(s.family, row.family);
            EXPECT_EQ(s.weight, row.weight);
            EXPECT_DOUBLE_EQ(*s.size, row.px * f);
            // The multiple does not depend on f; the line box does.
            EXPECT_DOUBLE_EQ(*s.height, row.line / row.px);
            // headline at factor 2: size 54, multiple 29 / 27, line box 58.
            EXPECT_DOUBLE_EQ(s.lineHeight(), row.line * f);
            EXPECT_EQ(s.color, row.color);
            EXPECT_EQ(s.usesTabularFigures(), row.tabular);
            // ASSERT rather than EXPECT, because the dereference below needs both optionals to
            // agree.
            ASSERT_EQ(s.letterSpacing.has_value(), row.trackingEm.has_value());
            if (row.trackingEm) {
                // Tracking is in em, so it grows with the size: chip at factor 2 gives 0.06 * 12 *
                // 2 = 1.44 px.
                EXPECT_DOUBLE_EQ(*s.letterSpacing, *row.trackingEm * row.px * f);
            }
            EXPECT_FALSE(s.shadows.has_value());
        }
    }
    // The same rules with the results written out: 11 * 2 = 22, 0.14 * 22 = 3.08 and 15 / 11 =
    // 1.3636..., the last one untouched by the factor.
    const TextStyle eyebrow = AppTextStyles::eyebrowAt(2);
    EXPECT_DOUBLE_EQ(*eyebrow.size, 22);
    EXPECT_NEAR(*eyebrow.letterSpacing, 3.08, 1e-12);
    EXPECT_DOUBLE_EQ(*eyebrow.height, 1.3636363636363635);
    EXPECT_DOUBLE_EQ(*AppTextStyles::headlineAt(1).height, 1.0740740740740742);
}

TEST_F(TypeScaleTest, GettersReadTheTextUnitAtTheCall)
{
    EXPECT_DOUBLE_EQ(*AppTextStyles::body().size, 13);
    {
        // The text unit follows the width alone: 1280 / 1440 here, although the height of 600
        // would give a smaller factor.
        ScopedLayoutSize smaller(QSizeF(1280, 600));
        EXPECT_EQ(AppTextStyles::body(), AppTextStyles::bodyAt(1280.0 / 1440));
        EXPECT_EQ(AppTextStyles::numberXl(), AppTextStyles::numberXlAt(1280.0 / 1440));
        EXPECT_DOUBLE_EQ(*AppTextStyles::sessionHeading().size, 29 * 1280.0 / 1440);
        // Legacy letter spacing is absolute, not em: the same at every size.
        EXPECT_DOUBLE_EQ(*AppTextStyles::sessionHeading().letterSpacing, 0.2);
    }
    // The inner scope has put 1440 x 900 back, and the getter follows at once because nothing from
    // the earlier call is kept.
    EXPECT_DOUBLE_EQ(*AppTextStyles::body().size, 13);
}

TEST_F(TypeScaleTest, UnsetPropertiesComeFromTheAmbientStyle)
{
    // Values that no step uses, so each result shows which side it came from.
    TextStyle ambient;
    ambient.letterSpacing = 2.5;
    ambient.color = 0xFF112233;
    ambient.size = 40;

    // A Rajdhani step sets letter spacing 0 and so overrides the ambient one; a Geist step keeps it.
    EXPECT_DOUBLE_EQ(*AppTextStyles::titleAt(1).mergedOnto(ambient).letterSpacing, 0);
    EXPECT_DOUBLE_EQ(*AppTextStyles::bodyAt(1).mergedOnto(ambient).letterSpacing, 2.5);
    // A property the style sets wins over the ambient one, here 13 over 40.
    EXPECT_DOUBLE_EQ(*AppTextStyles::bodyAt(1).mergedOnto(ambient).size, 13);

    // Legacy styles without a colour take the ambient one (a button's foreground).
    for (const TextStyle &s : {AppTextStyles::button(), AppTextStyles::buttonSmall(),
                               AppTextStyles::buttonLarge(), AppTextStyles::profileDropdownMenuItem()}) {
        EXPECT_FALSE(s.color.has_value());
        EXPECT_EQ(s.mergedOnto(ambient).color, 0xFF112233u);
    }
    EXPECT_EQ(AppTextStyles::sessionHeading().mergedOnto(ambient).color, 0xFFF1F5F9u);
}

TEST_F(TypeScaleTest, LegacyStylesKeepTheirRows)
{
    // Expected values at the 1440 x 900 canvas, where the text unit is 1 and sizes are the design
    // sizes. none means the style leaves the property unset, which differs from 0.0: button sets
    // spacing 0.0 and so blocks an ambient spacing, while hoverTooltipTitle lets it through.
    struct Row {
        const char *name;
        TextStyle style;
        double size;
        int weight;
        std::optional<double> height;
        std::optional<double> spacing;
        std::optional<QRgb> color;
        bool upright;
    };
    const auto none = std::nullopt;
    const Row rows[] = {
        {"sessionHeading", AppTextStyles::sessionHeading(), 29, 700, none, 0.2, 0xFFF1F5F9, false},
        {"sessionHeadingSubTitle", AppTextStyles::sessionHeadingSubTitle(), 15, 400, 1.5, none, 0xFF94A3B8,
         false},
        {"emptyStateTitle", AppTextStyles::emptyStateTitle(), 35, 700, none, 0.2, 0xFFF1F5F9, true},
        {"summaryCardTitle", AppTextStyles::summaryCardTitle(), 19, 700, 1.0, none, 0xFFF1F5F9, false},
        {"factionWinrateTitle", AppTextStyles::factionWinrateTitle(), 19, 700, none, 0.2, 0xFFF1F5F9, false},
        {"profilePlayerName", AppTextStyles::profilePlayerName(), 27, 700, 1.2, none, 0xFFF1F5F9, false},
        {"profileRankBadge", AppTextStyles::profileRankBadge(), 13, 600, 1.0, none, 0xFFF1F5F9, false},
        {"profileLastPlayed", AppTextStyles::profileLastPlayed(), 13, 400, 1.5, none, 0xFF94A3B8, true},
        {"profileDropdownMenuItem", AppTextStyles::profileDropdownMenuItem(), 13, 500, 1.0, none, none, true},
        {"roleCardTitle", AppTextStyles::roleCardTitle(), 17, 500, 1.0, none, 0xFFF1F5F9, false},
        {"roleCardStatLabel", AppTextStyles::roleCardStatLabel(), 11, 400, 1.0, none, 0xFF94A3B8, false},
        {"roleCardStatValue", AppTextStyles::roleCardStatValue(), 21, 700, 1.0, none, 0xFFF1F5F9, false},
        {"trendAnlaysisContent", AppTextStyles::trendAnlaysisContent(), 17, 400, 1.5, none, 0xFFF1F5F9, true},
        {"trendAnlaysisToolTipScore", AppTextStyles::trendAnlaysisToolTipScore(), 17, 700, 1.5, none,
         0xFF6EA7FF, false},
        {"selectRoleText", AppTextStyles::selectRoleText(), 17, 400, 1.5, none, 0xFFF1F5F9, false},
        {"sessionSummaryTitle", AppTextStyles::sessionSummaryTitle(), 15, 700, 1.0, 0.2, 0xFFF1F5F9, false},
        {"sessionSummaryContent", AppTextStyles::sessionSummaryContent(), 15, 400, none, 0.0, 0xFF94A3B8,
         false},
        {"hoverTooltipTitle", AppTextStyles::hoverTooltipTitle(), 15, 500, none, none, 0xFFFFFFFF, true},
        {"hoverTooltipStats", AppTextStyles::hoverTooltipStats(), 11, 700, none, none, 0xFFFFFFFF, true},
        {"hoverTooltipStatsHighlight", AppTextStyles::hoverTooltipStatsHighlight(), 11, 700, none, none,
         0xFF84D3A2, true},
        {"scoreDatePrimary", AppTextStyles::scoreDatePrimary(), 11, 700, none, none, 0xFFF1F5F9, false},
        {"scoreDateSecondary", AppTextStyles::scoreDateSecondary(), 11, 600, none, none, 0xFF94A3B8, false},
        {"tooltipScore", AppTextStyles::tooltipScore(), 9, 400, none, none, 0xFF90A1B9, false},
        {"attributionText", AppTextStyles::attributionText(), 11, 400, none, none, 0xFF94A3B8, false},
        {"button", AppTextStyles::button(), 15, 600, 1.0, 0.0, none, false},
        {"buttonSmall", AppTextStyles::buttonSmall(), 13, 600, 1.0, 0.0, none, false},
        {"buttonLarge", AppTextStyles::buttonLarge(), 17, 600, 1.0, 0.0, none, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.style.family, fonts::kRajdhani);
        EXPECT_DOUBLE_EQ(*r.style.size, r.size);
        EXPECT_EQ(r.style.weight, r.weight);
        // These compare the optionals themselves, so an unset value matches only none and a set
        // value must be exactly equal.
        EXPECT_EQ(r.style.height, r.height);
        EXPECT_EQ(r.style.letterSpacing, r.spacing);
        EXPECT_EQ(r.style.color, r.color);
        EXPECT_EQ(r.style.fontStyle.has_value(), r.upright);
        if (r.upright) {
            EXPECT_EQ(*r.style.fontStyle, QFont::StyleNormal);
        }
    }
}

TEST_F(TypeScaleTest, TextThemeFillsEveryRoleFromItsStep)
{
    // Differs from the scaler's current unit of 1, so a role built without the factor would not
    // match.
    const double f = 0.75;
    const TextTheme theme = AppTextStyles::designTextTheme(f);
    // bodyLarge and bodyMedium use the body step in a brighter colour, the one bodyStrong has;
    // everything else stays as in the step.
    const TextStyle brightBody = AppTextStyles::bodyAt(f).withColor(0xFFC5DCFF);
    const std::pair<const TextStyle *, TextStyle> roles[] = {
        {&theme.displayLarge, AppTextStyles::scoreAt(f)},
        {&theme.displayMedium, AppTextStyles::headlineAt(f)},
        {&theme.displaySmall, AppTextStyles::headlineAt(f)},
        {&theme.headlineLarge, AppTextStyles::headlineAt(f)},
        {&theme.headlineMedium, AppTextStyles::headlineAt(f)},
        {&theme.headlineSmall, AppTextStyles::titleAt(f)},
        {&theme.titleLarge, AppTextStyles::titleAt(f)},
        {&theme.titleMedium, AppTextStyles::controlAt(f)},
        {&theme.titleSmall, AppTextStyles::bodyStrongAt(f)},
        {&theme.bodyLarge, brightBody},
        {&theme.bodyMedium, brightBody},
        {&theme.bodySmall, AppTextStyles::smallAt(f)},
        {&theme.labelLarge, AppTextStyles::controlAt(f)},
        {&theme.labelMedium, AppTextStyles::chipAt(f)},
        {&theme.labelSmall, AppTextStyles::eyebrowAt(f)},
    };
    for (const auto &[role, expected] : roles)
        EXPECT_EQ(*role, expected);
    // The body step itself keeps its own colour.
    EXPECT_EQ(AppTextStyles::body().color, 0xFF8FA6C4u);
}

TEST_F(TypeScaleTest, FixedStylesIgnoreTheScaler)
{
    // Makes the text unit 0.888..., so a style that followed the scaler would show up: title would
    // be about 16.9 instead of 19.
    ScopedLayoutSize smaller(QSizeF(1280, 800));
    struct Row {
        const char *name;
        TextStyle style;
        QString family;
        int weight;
        double size;
        double line;
        // An absolute px value: eyebrow's 1.54 is 0.14 em * 11. title and headline leave it unset
        // here, unlike the AppTextStyles steps of those names, which set 0.
        std::optional<double> spacing;
        bool tabular;
        bool glow;
    };
    const QString R = fonts::kRajdhani, G = fonts::kGeist;
    const auto none = std::nullopt;
    const Row rows[] = {
        {"small", DsType::small(), G, 400, 11, 16, none, false, false},
        {"smallTabular", DsType::smallTabular(), G, 400, 11, 16, none, true, false},
        {"eyebrow", DsType::eyebrow(), R, 600, 11, 15, 1.54, false, false},
        {"title", DsType::title(), R, 600, 19, 23, none, false, false},
        {"body", DsType::body(), G, 400, 13, 20, none, false, false},
        {"headline", DsType::headline(), R, 700, 27, 29, none, false, false},
        {"numberLg", DsType::numberLg(), R, 600, 23, 27, 0.0, true, false},
        {"score", DsType::score(), R, 700, 43, 43, none, true, true},
        {"scoreDisplay", DsType::scoreDisplay(), R, 700, 63, 59, none, true, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.style.family, r.family);
        EXPECT_EQ(r.style.weight, r.weight);
        EXPECT_DOUBLE_EQ(*r.style.size, r.size);
        // The line box is the multiple times the size, so 16 / 11 * 11 may miss 16 by a rounding
        // error; hence the small tolerance.
        EXPECT_NEAR(r.style.lineHeight(), r.line, 1e-12);
        EXPECT_EQ(r.style.letterSpacing, r.spacing);
        EXPECT_EQ(r.style.usesTabularFigures(), r.tabular);
        EXPECT_EQ(r.style.shadows.has_value(), r.glow);
        if (r.glow) {
            // The glow is exactly one shadow, identical for score and scoreDisplay despite their
            // different sizes.
            EXPECT_EQ(*r.style.shadows, QList<TextShadow>({{0x8C3D8BFF, {0, 0}, 12}}));
        }
    }
    EXPECT_DOUBLE_EQ(*DsType::scoreDisplay().height, 0.9365079365079365);
    EXPECT_EQ(DsType::smallTabular(), DsType::small().withTabularFigures());
    EXPECT_EQ(DsType::eyebrow().color, 0xFF7088A8u);
    EXPECT_EQ(DsType::eyebrow(0xFF3D8BFF), DsType::eyebrow().withColor(0xFF3D8BFF));
}

TEST_F(TypeScaleTest, StylesBuildFontsInTheBundledFamilies)
{
    // The fixture leaves the fonts alone, so this test registers them; without them Qt could pick
    // a substitute family.
    registerBundledFonts();
    ScopedLayoutSize smaller(QSizeF(1280, 800));
    const TextStyle eyebrow = AppTextStyles::eyebrow();
    const QFont font = eyebrow.font();
    // QFontInfo describes the font Qt actually chose, while QFont only holds the request.
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), fonts::kRajdhani);
    EXPECT_EQ(info.styleName(), "SemiBold");
    // The font engine draws whole pixel sizes: 11 px at 1280 wide (9.78) is drawn at 10, while the
    // line box keeps the exact size.
    EXPECT_EQ(info.pixelSize(), 10);
    EXPECT_DOUBLE_EQ(eyebrow.lineHeight(), 15 * 1280.0 / 1440);
    // Covers both directions of rounding: 9.4 gives 9, 12.6 gives 13, 38.2 gives 38 and 63 stays.
    for (double size : {9.4, 12.6, 38.2, 63.0}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(QFontInfo(eyebrow.withSize(size).font()).pixelSize(), qRound(size));
    }
    // Absolute spacing is in px, here 0.14 * 9.78, about 1.37; percentage spacing would read the
    // same number as a share of the glyph width.
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_NEAR(font.letterSpacing(), *eyebrow.letterSpacing, 1.0 / 64); // Qt keeps 1/64 px steps
    EXPECT_EQ(AppTextStyles::emptyStateTitle().font().style(), QFont::StyleNormal);
}
