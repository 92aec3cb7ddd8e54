#pragma once

#include "core/scorecard/sc_verdict_engine.h"
#include "core/theme/color_tokens.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/text_style.h"
#include "core/utils/pga_v3_format.h"

// The look of the scorecard atoms (src/presentation/widgets/pga_v3/scorecard). Lengths are
// logical pixels at zoom 1; the texts marked screen-scaled follow the text unit of `UiScale`.
namespace kestrevan {

struct ScScorecardStyle {
    // The scorecard surface: cards, stat cards and level chips.
    QRgb surfaceFill = tokens::surfacePanel;
    QRgb surfaceBorder = tokens::divider;
    double radius = 2;

    QRgb textPrimary = tokens::textStrong;
    QRgb textSecondary = tokens::textBody;
    QRgb textMuted = tokens::textMuted;
    // The track of every bar, and the stat card's benchmark mark.
    QRgb track = tokens::divider;
    QRgb benchmarkMark = tokens::divider;
    // The box around a level chip's key.
    QRgb chipKeyBorder = tokens::border;
    QRgb infoIcon = tokens::textMuted;
    PgaV3TipStyle tip{.border = tokens::divider};
    // The hairline under a Scorecard section's header.
    QRgb sectionRule = tokens::divider;

    // One colour per verdict band, for the row's value, the pill and the bar.
    QRgb verdictElite = tokens::positive;
    QRgb verdictGood = tokens::positive;
    QRgb verdictOnpar = tokens::textMuted;
    QRgb verdictBelow = tokens::caution;
    QRgb verdictWeak = tokens::danger;

    // The stat card's fill and delta by benchmark tone; flat is lighter on the bar than in text.
    QRgb benchUp = tokens::positive;
    QRgb benchDown = tokens::danger;
    QRgb benchFillFlat = tokens::textBody;
    QRgb benchDeltaFlat = tokens::textMuted;

    QRgb verdictColor(ScVerdictTone tone) const;
    QRgb benchFillColor(PgaV3Tone tone) const;
    QRgb benchDeltaColor(PgaV3Tone tone) const;

    // Geist 11 screen-scaled, secondary: row labels and captions.
    static TextStyle caption();
    // Rajdhani 10 screen-scaled, 700, in the verdict's colour.
    static TextStyle verdictPill(QRgb color);
    // Rajdhani 10 screen-scaled, 600, secondary.
    static TextStyle subhead();
    // Geist Mono 10 screen-scaled, 500, tabular, primary: a level chip's value.
    static TextStyle chipValue();
    // Geist 10 screen-scaled, primary: the info tip's text.
    static TextStyle tipText();
    // Rajdhani 19 screen-scaled, 700, spaced 0.2, primary: a Scorecard section's title.
    static TextStyle sectionTitle();
    // Geist 11 screen-scaled, muted: a Scorecard section's description.
    static TextStyle sectionDescription();
};

const ScScorecardStyle &scScorecardStyle();

} // namespace kestrevan
