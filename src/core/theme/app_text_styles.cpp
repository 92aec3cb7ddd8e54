#include "core/theme/app_text_styles.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/palette.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

double textUnit()
{
    return UiScale::instance().textUnit();
}

struct Legacy {
    double size;
    int weight;
    std::optional<double> height;
    std::optional<double> letterSpacing;
    std::optional<QRgb> color;
    bool upright = false;
};

TextStyle legacy(const Legacy &l)
{
    TextStyle s;
    s.family = fonts::kRajdhani;
    s.size = l.size * textUnit();
    s.weight = l.weight;
    s.height = l.height;
    s.letterSpacing = l.letterSpacing;
    s.color = l.color;
    if (l.upright)
        s.fontStyle = QFont::StyleNormal;
    return s;
}

constexpr std::nullopt_t unset = std::nullopt;

} // namespace

TextStyle AppTextStyles::displayStyle(int weight, double factor, double px, double line,
                                      DisplayOptions options)
{
    TextStyle s;
    s.family = fonts::kRajdhani;
    s.size = px * factor;
    s.height = line / px;
    // Zero, not unset, without tracking: a display step never inherits a letter spacing.
    s.letterSpacing = options.trackingEm * px * factor;
    s.weight = weight;
    s.color = options.color;
    if (options.tabular)
        s.tabularFigures = true;
    return s;
}

TextStyle AppTextStyles::bodyStyle(int weight, double factor, double px, double line, QRgb color)
{
    TextStyle s;
    s.family = fonts::kGeist;
    s.size = px * factor;
    s.height = line / px;
    s.weight = weight;
    s.color = color;
    return s;
}

TextStyle AppTextStyles::monoStyle(int weight, double factor, double px, double line)
{
    TextStyle s;
    s.family = fonts::kGeistMono;
    s.size = px * factor;
    s.height = line / px;
    s.weight = weight;
    s.color = palette::textPrimary;
    s.tabularFigures = true;
    return s;
}

TextStyle AppTextStyles::scoreAt(double f)
{
    return displayStyle(700, f, 43, 43, {.tabular = true});
}
TextStyle AppTextStyles::headlineAt(double f)
{
    return displayStyle(700, f, 27, 29, {});
}
TextStyle AppTextStyles::titleAt(double f)
{
    return displayStyle(600, f, 19, 23, {});
}
TextStyle AppTextStyles::controlAt(double f)
{
    return displayStyle(600, f, 16, 19, {});
}
TextStyle AppTextStyles::chipAt(double f)
{
    return displayStyle(600, f, 12, 15, {.trackingEm = 0.06});
}
TextStyle AppTextStyles::eyebrowAt(double f)
{
    return displayStyle(600, f, 11, 15, {.color = palette::textTertiary, .trackingEm = 0.14});
}
TextStyle AppTextStyles::numberLgAt(double f)
{
    return displayStyle(600, f, 23, 27, {.tabular = true});
}
TextStyle AppTextStyles::numberXlAt(double f)
{
    return displayStyle(600, f, 31, 35, {.tabular = true});
}
TextStyle AppTextStyles::bodyAt(double f)
{
    return bodyStyle(400, f, 13, 20);
}
TextStyle AppTextStyles::bodyStrongAt(double f)
{
    return bodyStyle(600, f, 13, 20, palette::textPrimary);
}
TextStyle AppTextStyles::smallAt(double f)
{
    return bodyStyle(400, f, 11, 16);
}
TextStyle AppTextStyles::numberAt(double f)
{
    return monoStyle(500, f, 12, 17);
}
TextStyle AppTextStyles::codeAt(double f)
{
    return monoStyle(400, f, 11, 15);
}

TextStyle AppTextStyles::body()
{
    return bodyAt(textUnit());
}
TextStyle AppTextStyles::bodyStrong()
{
    return bodyStrongAt(textUnit());
}
TextStyle AppTextStyles::small()
{
    return smallAt(textUnit());
}
TextStyle AppTextStyles::title()
{
    return titleAt(textUnit());
}
TextStyle AppTextStyles::headline()
{
    return headlineAt(textUnit());
}
TextStyle AppTextStyles::control()
{
    return controlAt(textUnit());
}
TextStyle AppTextStyles::chip()
{
    return chipAt(textUnit());
}
TextStyle AppTextStyles::eyebrow()
{
    return eyebrowAt(textUnit());
}
TextStyle AppTextStyles::number()
{
    return numberAt(textUnit());
}
TextStyle AppTextStyles::numberLg()
{
    return numberLgAt(textUnit());
}
TextStyle AppTextStyles::numberXl()
{
    return numberXlAt(textUnit());
}
TextStyle AppTextStyles::code()
{
    return codeAt(textUnit());
}

TextTheme AppTextStyles::designTextTheme(double f)
{
    const TextStyle headline = headlineAt(f);
    const TextStyle title = titleAt(f);
    const TextStyle control = controlAt(f);
    const TextStyle brightBody = bodyAt(f).withColor(palette::textPrimary);
    return {
        .displayLarge = scoreAt(f),
        .displayMedium = headline,
        .displaySmall = headline,
        .headlineLarge = headline,
        .headlineMedium = headline,
        .headlineSmall = title,
        .titleLarge = title,
        .titleMedium = control,
        .titleSmall = bodyStrongAt(f),
        .bodyLarge = brightBody,
        .bodyMedium = brightBody,
        .bodySmall = smallAt(f),
        .labelLarge = control,
        .labelMedium = chipAt(f),
        .labelSmall = eyebrowAt(f),
    };
}

TextStyle AppTextStyles::sessionHeading()
{
    return legacy({29, 700, unset, 0.2, palette::textBright});
}
TextStyle AppTextStyles::sessionHeadingSubTitle()
{
    return legacy({15, 400, 1.5, unset, palette::textLegacySecondary});
}
TextStyle AppTextStyles::emptyStateTitle()
{
    return legacy({35, 700, unset, 0.2, palette::textBright, true});
}
TextStyle AppTextStyles::summaryCardTitle()
{
    return legacy({19, 700, 1.0, unset, palette::textBright});
}
TextStyle AppTextStyles::factionWinrateTitle()
{
    return legacy({19, 700, unset, 0.2, palette::textBright});
}
TextStyle AppTextStyles::profilePlayerName()
{
    return legacy({27, 700, 1.2, unset, palette::textBright});
}
TextStyle AppTextStyles::profileRankBadge()
{
    return legacy({13, 600, 1.0, unset, palette::textBright});
}
TextStyle AppTextStyles::profileLastPlayed()
{
    return legacy({13, 400, 1.5, unset, palette::textLegacySecondary, true});
}
TextStyle AppTextStyles::profileDropdownMenuItem()
{
    return legacy({13, 500, 1.0, unset, unset, true});
}
TextStyle AppTextStyles::roleCardTitle()
{
    return legacy({17, 500, 1.0, unset, palette::textBright});
}
TextStyle AppTextStyles::roleCardStatLabel()
{
    return legacy({11, 400, 1.0, unset, palette::textLegacySecondary});
}
TextStyle AppTextStyles::roleCardStatValue()
{
    return legacy({21, 700, 1.0, unset, palette::textBright});
}
TextStyle AppTextStyles::trendAnlaysisContent()
{
    return legacy({17, 400, 1.5, unset, palette::textBright, true});
}
TextStyle AppTextStyles::trendAnlaysisToolTipScore()
{
    return legacy({17, 700, 1.5, unset, 0xFF6EA7FF});
}
TextStyle AppTextStyles::selectRoleText()
{
    return legacy({17, 400, 1.5, unset, palette::textBright});
}
TextStyle AppTextStyles::sessionSummaryTitle()
{
    return legacy({15, 700, 1.0, 0.2, palette::textBright});
}
TextStyle AppTextStyles::sessionSummaryContent()
{
    return legacy({15, 400, unset, 0.0, palette::textLegacySecondary});
}
TextStyle AppTextStyles::hoverTooltipTitle()
{
    return legacy({15, 500, unset, unset, palette::white, true});
}
TextStyle AppTextStyles::hoverTooltipStats()
{
    return legacy({11, 700, unset, unset, palette::white, true});
}
TextStyle AppTextStyles::hoverTooltipStatsHighlight()
{
    return legacy({11, 700, unset, unset, 0xFF84D3A2, true});
}
TextStyle AppTextStyles::scoreDatePrimary()
{
    return legacy({11, 700, unset, unset, palette::textBright});
}
TextStyle AppTextStyles::scoreDateSecondary()
{
    return legacy({11, 600, unset, unset, palette::textLegacySecondary});
}
TextStyle AppTextStyles::tooltipScore()
{
    return legacy({9, 400, unset, unset, 0xFF90A1B9});
}
TextStyle AppTextStyles::attributionText()
{
    return legacy({11, 400, unset, unset, palette::textLegacySecondary});
}
TextStyle AppTextStyles::button()
{
    return legacy({15, 600, 1.0, 0.0, unset});
}
TextStyle AppTextStyles::buttonSmall()
{
    return legacy({13, 600, 1.0, 0.0, unset});
}
TextStyle AppTextStyles::buttonLarge()
{
    return legacy({17, 600, 1.0, 0.0, unset});
}

} // namespace kestrevan
