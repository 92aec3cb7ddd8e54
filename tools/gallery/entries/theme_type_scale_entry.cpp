// The type scale: the steps at the current text unit, the legacy styles and the fixed styles.
#include "../gallery_registry.h"
#include "theme_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/ds_type.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <functional>

namespace kestrevan::gallery {
namespace {

// Describes a style in one line. Family Geist, weight 400, size 14 and line height 20 give "Geist
// 400 · 14.0/20.0". An unset family reads "ambient", and an unset weight or size reads as zero,
// which marks a value the style leaves open.
QString caption(const TextStyle &s)
{
    QString text = QStringLiteral("%1 %2 · %3/%4")
                       .arg(s.family.value_or(QStringLiteral("ambient")))
                       .arg(s.weight.value_or(0))
                       .arg(s.size.value_or(0), 0, 'f', 1)
                       .arg(s.lineHeight(), 0, 'f', 1);
    // Marks the styles whose digits are set in equal cells.
    if (s.usesTabularFigures())
        text += QStringLiteral(" · tnum");
    return text;
}

// Stores the style by value, resolved when the table is built. The tables are locals of paintPage,
// so they are rebuilt on each paint and pick up the current units.
struct Named {
    const char *name;
    TextStyle style;
};

// Fills three columns that each start again at the y returned by heading(): the steps with the
// tabular comparison beneath them, the legacy styles, and the fixed styles.
class TypeScalePage final : public ThemePage {
protected:
    void paintPage(QPainter &painter) override
    {
        const double top = heading(painter, QStringLiteral("Type scale"));
        const double gap = AppDimensions::spaceXl();
        const double col1 = gap;
        // The second and third columns sit at fractions of the page width, so they move with the
        // window while the first keeps its margin.
        const double col2 = width() * 0.47;
        const double col3 = width() * 0.72;
        const TextStyle captionStyle = AppTextStyles::code().withColor(palette::textTertiary);
        const TextStyle label = AppTextStyles::eyebrow();

        // The scale's steps at one text unit.
        double y = top;
        y += text(painter, {col1, y}, QStringLiteral("APPTEXTSTYLES · STEPS"), label) +
             AppDimensions::heightXs();
        // The score style is the one that takes its unit as an argument; the current text unit is
        // passed so that it matches the other steps.
        const Named steps[] = {
            {"score", AppTextStyles::scoreAt(UiScale::instance().textUnit())},
            {"numberXl", AppTextStyles::numberXl()},
            {"headline", AppTextStyles::headline()},
            {"numberLg", AppTextStyles::numberLg()},
            {"title", AppTextStyles::title()},
            {"control", AppTextStyles::control()},
            {"chip", AppTextStyles::chip()},
            {"eyebrow", AppTextStyles::eyebrow()},
            {"bodyStrong", AppTextStyles::bodyStrong()},
            {"body", AppTextStyles::body()},
            {"small", AppTextStyles::small()},
            {"number", AppTextStyles::number()},
            {"code", AppTextStyles::code()},
        };
        // Samples get 55% of the column and captions the rest. With col1 at 20 and col2 at 470,
        // the captions start at 267.5.
        const double captionX = col1 + (col2 - col1) * 0.55;
        for (const Named &n : steps) {
            // Styles with tabular figures show numbers instead of their name, because the equal
            // cells affect digits and a word would not reveal them.
            const bool figures = n.style.usesTabularFigures();
            const QString sample = figures ? QStringLiteral("1,148 · 8,880") : QString::fromLatin1(n.name);
            const double h = n.style.lineHeight();
            // The name is compared by content through QLatin1String; comparing it with a plain
            // literal would compare pointers. Only the sample is put in upper case, and the
            // caption keeps the name as written.
            TextPainter::draw(painter, QRectF(col1, y, captionX - col1, h), Qt::AlignLeft | Qt::AlignVCenter,
                              n.name == QLatin1String("eyebrow") ? sample.toUpper() : sample, n.style);
            // The caption gets the row height of the sample's style, so it is centred beside the
            // sample even when the two differ greatly in size.
            TextPainter::draw(
                painter, QRectF(captionX, y, col2 - captionX, h), Qt::AlignLeft | Qt::AlignVCenter,
                QString::fromLatin1(n.name) + QStringLiteral("  ") + caption(n.style), captionStyle);
            y += h + AppDimensions::heightXs();
        }

        // Tabular figures: the same numbers in natural and in cell widths.
        y += AppDimensions::heightMd();
        y += text(painter, {col1, y}, QStringLiteral("TABULAR FIGURES"), label) + AppDimensions::heightXs();
        const TextStyle tabular = AppTextStyles::numberLg();
        // A copy with just the one flag changed, so any difference between the two columns comes
        // from the digit widths alone.
        TextStyle natural = tabular;
        natural.tabularFigures = false;
        const double w = AppDimensions::space6xl();
        // The values have the same number of characters but digits of different natural widths.
        // Aligned to the right, they keep a common left edge in the tabular column, while in the
        // natural one the edge can shift from row to row.
        for (const QString &n : {QStringLiteral("1,111"), QStringLiteral("8,888"), QStringLiteral("4,170")}) {
            TextPainter::draw(painter, QRectF(col1, y, w, tabular.lineHeight()), Qt::AlignRight, n, natural);
            TextPainter::draw(painter, QRectF(col1 + w + gap, y, w, tabular.lineHeight()), Qt::AlignRight, n,
                              tabular);
            // Both columns use the tabular style's line height, which keeps each pair on one row.
            y += tabular.lineHeight();
        }
        // These captions end the first column, so y is not advanced; it is reset before the next
        // column.
        text(painter, {col1, y}, QStringLiteral("natural widths"), captionStyle);
        text(painter, {col1 + w + gap, y}, QStringLiteral("tabular (digit cells)"), captionStyle);

        // The legacy styles, each drawn in itself.
        y = top;
        y += text(painter, {col2, y}, QStringLiteral("APPTEXTSTYLES · LEGACY"), label) +
             AppDimensions::heightXs();
        // Each name is drawn in its own style, so the table needs no separate caption.
        const Named legacy[] = {
            {"sessionHeading", AppTextStyles::sessionHeading()},
            {"sessionHeadingSubTitle", AppTextStyles::sessionHeadingSubTitle()},
            {"emptyStateTitle", AppTextStyles::emptyStateTitle()},
            {"summaryCardTitle", AppTextStyles::summaryCardTitle()},
            {"factionWinrateTitle", AppTextStyles::factionWinrateTitle()},
            {"profilePlayerName", AppTextStyles::profilePlayerName()},
            {"profileRankBadge", AppTextStyles::profileRankBadge()},
            {"profileLastPlayed", AppTextStyles::profileLastPlayed()},
            {"profileDropdownMenuItem", AppTextStyles::profileDropdownMenuItem()},
            {"roleCardTitle", AppTextStyles::roleCardTitle()},
            {"roleCardStatLabel", AppTextStyles::roleCardStatLabel()},
            {"roleCardStatValue", AppTextStyles::roleCardStatValue()},
            {"trendAnlaysisContent", AppTextStyles::trendAnlaysisContent()},
            {"trendAnlaysisToolTipScore", AppTextStyles::trendAnlaysisToolTipScore()},
            {"selectRoleText", AppTextStyles::selectRoleText()},
            {"sessionSummaryTitle", AppTextStyles::sessionSummaryTitle()},
            {"sessionSummaryContent", AppTextStyles::sessionSummaryContent()},
            {"hoverTooltipTitle", AppTextStyles::hoverTooltipTitle()},
            {"hoverTooltipStats", AppTextStyles::hoverTooltipStats()},
            {"hoverTooltipStatsHighlight", AppTextStyles::hoverTooltipStatsHighlight()},
            {"scoreDatePrimary", AppTextStyles::scoreDatePrimary()},
            {"scoreDateSecondary", AppTextStyles::scoreDateSecondary()},
            {"tooltipScore", AppTextStyles::tooltipScore()},
            {"attributionText", AppTextStyles::attributionText()},
            {"button", AppTextStyles::button()},
            {"buttonSmall", AppTextStyles::buttonSmall()},
            {"buttonLarge", AppTextStyles::buttonLarge()},
        };
        // Each line moves y by its measured height plus 1 px, as the styles vary too much in size
        // for a shared row height.
        for (const Named &n : legacy) {
            // Styles without a line height get the font's own.
            y += text(painter, {col2, y}, QString::fromLatin1(n.name), n.style) + 1;
        }

        // The fixed styles of the newer views.
        y = top;
        y += text(painter, {col3, y}, QStringLiteral("DSTYPE · FIXED PIXELS"), label) +
             AppDimensions::heightXs();
        // The first string is the text that gets drawn, not always the style's name: the number
        // styles show sample figures, and the eyebrow entries are already in capitals because
        // nothing here converts them.
        const Named fixed[] = {
            {"small", DsType::small()},       {"smallTabular 0123456789", DsType::smallTabular()},
            {"EYEBROW", DsType::eyebrow()},   {"EYEBROW ACCENT", DsType::eyebrow(palette::accent)},
            {"title", DsType::title()},       {"body", DsType::body()},
            {"headline", DsType::headline()}, {"2,480", DsType::numberLg()},
            {"87", DsType::score()},          {"100", DsType::scoreDisplay()},
        };
        // Samples are indented from the section label by spaceLg. That indent and the gap between
        // lines still follow the current units.
        for (const Named &n : fixed) {
            y += text(painter, {col3 + AppDimensions::spaceLg(), y}, QString::fromLatin1(n.name), n.style);
            y += AppDimensions::heightXs();
        }
    }
};

// Registers the page at program start; the page itself is built when the lambda is called.
const Registration kThemeTypeScale({
    QStringLiteral("theme_type_scale"),
    QStringLiteral("The type scale in Rajdhani, Geist and Geist Mono"),
    kWindowSizes,
    [] { return std::make_unique<TypeScalePage>(); },
});

} // namespace
} // namespace kestrevan::gallery
