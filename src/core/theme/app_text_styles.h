#pragma once

#include "core/theme/text_style.h"

namespace kestrevan {

// The fifteen text roles of the theme, each filled from a step of the scale.
struct TextTheme {
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;

    friend bool operator==(const TextTheme &, const TextTheme &) = default;
};

// The type scale. Each step has a design size and line in pixels; at factor f its size is px × f,
// its line-height multiple line ÷ px (so the line box is line × f) and any tracking em × px × f.
// Rajdhani for display and controls, Geist for running text, Geist Mono for small figures.
class AppTextStyles {
public:
    AppTextStyles() = delete;

    static TextStyle scoreAt(double factor);
    static TextStyle headlineAt(double factor);
    static TextStyle titleAt(double factor);
    static TextStyle controlAt(double factor);
    static TextStyle chipAt(double factor);
    static TextStyle eyebrowAt(double factor);
    static TextStyle bodyAt(double factor);
    static TextStyle bodyStrongAt(double factor);
    static TextStyle smallAt(double factor);
    static TextStyle numberAt(double factor);
    static TextStyle codeAt(double factor);
    static TextStyle numberLgAt(double factor);
    static TextStyle numberXlAt(double factor);

    // The steps at one text unit, read from the scaler at the moment of the call. There is no
    // getter for the score step; views that want it call `scoreAt`.
    static TextStyle body();
    static TextStyle bodyStrong();
    static TextStyle small();
    static TextStyle title();
    static TextStyle headline();
    static TextStyle control();
    static TextStyle chip();
    static TextStyle eyebrow();
    static TextStyle number();
    static TextStyle numberLg();
    static TextStyle numberXl();
    static TextStyle code();

    static TextTheme designTextTheme(double factor);

    // The named styles of the older screens, all Rajdhani, sized in text units at the call.
    // Letter spacings here are absolute pixels, not em. Styles without a colour take the
    // ambient one (a button's foreground, for instance).
    static TextStyle sessionHeading();
    static TextStyle sessionHeadingSubTitle();
    static TextStyle emptyStateTitle();
    static TextStyle summaryCardTitle();
    static TextStyle factionWinrateTitle();
    static TextStyle profilePlayerName();
    static TextStyle profileRankBadge();
    static TextStyle profileLastPlayed();
    static TextStyle profileDropdownMenuItem();
    static TextStyle roleCardTitle();
    static TextStyle roleCardStatLabel();
    static TextStyle roleCardStatValue();
    static TextStyle trendAnlaysisContent();
    static TextStyle trendAnlaysisToolTipScore();
    static TextStyle selectRoleText();
    static TextStyle sessionSummaryTitle();
    static TextStyle sessionSummaryContent();
    static TextStyle hoverTooltipTitle();
    static TextStyle hoverTooltipStats();
    static TextStyle hoverTooltipStatsHighlight();
    static TextStyle scoreDatePrimary();
    static TextStyle scoreDateSecondary();
    static TextStyle tooltipScore();
    static TextStyle attributionText();
    static TextStyle button();
    static TextStyle buttonSmall();
    static TextStyle buttonLarge();

private:
    struct DisplayOptions {
        QRgb color = 0xFFC5DCFF;
        bool tabular = false;
        double trackingEm = 0;
    };
    static TextStyle displayStyle(int weight, double factor, double px, double line, DisplayOptions options);
    static TextStyle bodyStyle(int weight, double factor, double px, double line, QRgb color = 0xFF8FA6C4);
    static TextStyle monoStyle(int weight, double factor, double px, double line);
};

} // namespace kestrevan
