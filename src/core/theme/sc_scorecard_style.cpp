/*
 * Picks the scorecard's colours by verdict or tone and builds its screen-scaled texts. The colour
 * methods read the instance's fields; the static text methods use the shared object from
 * scScorecardStyle, except verdictPill, which is handed its colour. Sizes are scaled at each call,
 * so texts must be built again after a scale change.
 */
#include "core/theme/sc_scorecard_style.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

namespace {

TextStyle scScaledFace(const QString &family, double size, int weight, QRgb color)
{
    // Scaling happens here because pgaV3Face takes its size as final. Pass unscaled sizes, or they
    // are scaled twice.
    return pgaV3Face(family, UiScale::instance().scaleText(size), weight, color);
}

} // namespace

QRgb ScScorecardStyle::verdictColor(ScVerdictTone tone) const
{
    switch (tone) {
    case ScVerdictTone::elite:
        return verdictElite;
    case ScVerdictTone::good:
        return verdictGood;
    case ScVerdictTone::onpar:
        return verdictOnpar;
    case ScVerdictTone::below:
        return verdictBelow;
    case ScVerdictTone::weak:
        break;
    }
    // Weak ends here, as would a value outside the enum.
    return verdictWeak;
}

QRgb ScScorecardStyle::benchFillColor(PgaV3Tone tone) const
{
    switch (tone) {
    case PgaV3Tone::up:
        return benchUp;
    case PgaV3Tone::down:
        return benchDown;
    case PgaV3Tone::flat:
        break;
    }
    return benchFillFlat;
}

QRgb ScScorecardStyle::benchDeltaColor(PgaV3Tone tone) const
{
    // Up and down match the bar's fill; only flat differs, with benchDeltaFlat in place of
    // benchFillFlat.
    return tone == PgaV3Tone::flat ? benchDeltaFlat : benchFillColor(tone);
}

TextStyle ScScorecardStyle::caption()
{
    return scScaledFace(fonts::kGeist, 11, 400, scScorecardStyle().textSecondary);
}

TextStyle ScScorecardStyle::verdictPill(QRgb color)
{
    return scScaledFace(fonts::kRajdhani, 10, 700, color);
}

TextStyle ScScorecardStyle::subhead()
{
    return scScaledFace(fonts::kRajdhani, 10, 600, scScorecardStyle().textSecondary);
}

TextStyle ScScorecardStyle::chipValue()
{
    TextStyle s = scScaledFace(fonts::kGeistMono, 10, 500, scScorecardStyle().textPrimary);
    s.tabularFigures = true;
    return s;
}

TextStyle ScScorecardStyle::tipText()
{
    return scScaledFace(fonts::kGeist, 10, 400, scScorecardStyle().textPrimary);
}

TextStyle ScScorecardStyle::sectionTitle()
{
    TextStyle s = scScaledFace(fonts::kRajdhani, 19, 700, scScorecardStyle().textPrimary);
    s.letterSpacing = 0.2;
    return s;
}

TextStyle ScScorecardStyle::sectionDescription()
{
    return scScaledFace(fonts::kGeist, 11, 400, scScorecardStyle().textMuted);
}

const ScScorecardStyle &scScorecardStyle()
{
    // Every field takes its default from the header, so colours are changed there.
    static const ScScorecardStyle style;
    return style;
}

} // namespace kestrevan
