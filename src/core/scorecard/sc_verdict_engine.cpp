#include "core/scorecard/sc_verdict_engine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrevan {

namespace {

// One scale: the lowest value of elite, good, on par and below, in that order; anything under
// the last is weak. A value on a threshold belongs to the higher band.
using ScVerdictThresholds = std::array<double, 4>;

constexpr ScVerdictThresholds kScScore5Thresholds{4, 3, 2, 1};
constexpr ScVerdictThresholds kScPctThresholds{75, 55, 40, 25};
constexpr ScVerdictThresholds kScRatioThresholds{1.4, 1.12, 0.9, 0.7};

ScVerdictTone scBandOn(const ScVerdictThresholds &thresholds, double value)
{
    constexpr std::array<ScVerdictTone, 4> bands{ScVerdictTone::elite, ScVerdictTone::good,
                                                 ScVerdictTone::onpar, ScVerdictTone::below};
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        // NaN reaches no threshold: weak.
        if (value >= thresholds[i])
            return bands[i];
    }
    return ScVerdictTone::weak;
}

bool scIsOneOf(QStringView key, std::initializer_list<QStringView> keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

QString ScVerdictEngine::labelFor(ScVerdictTone tone)
{
    switch (tone) {
    case ScVerdictTone::elite:
        return QStringLiteral("Elite");
    case ScVerdictTone::good:
        return QStringLiteral("Strong");
    case ScVerdictTone::onpar:
        return QStringLiteral("On par");
    case ScVerdictTone::below:
        return QStringLiteral("Below par");
    case ScVerdictTone::weak:
        break;
    }
    return QStringLiteral("Needs work");
}

ScVerdictTone ScVerdictEngine::_bandFromScore5(double score)
{
    return scBandOn(kScScore5Thresholds, score);
}

ScVerdictTone ScVerdictEngine::_bandFromPct(double pct)
{
    return scBandOn(kScPctThresholds, pct);
}

ScVerdictTone ScVerdictEngine::_bandFromRatio(double ratio)
{
    return scBandOn(kScRatioThresholds, ratio);
}

double ScVerdictEngine::_clampPct(double raw)
{
    // The meter is never empty: at least 3 % of it is filled.
    if (std::isnan(raw) || raw < 3)
        return 3;
    return std::min(raw, 100.0);
}

ScVerdict ScVerdictEngine::_vd(ScVerdictTone tone, double rawPercent)
{
    return {tone, labelFor(tone), _clampPct(rawPercent)};
}

std::optional<ScVerdict> ScVerdictEngine::forScoreKey(QStringView key, std::optional<double> value,
                                                      ScVerdictOptions options)
{
    if (!value)
        return std::nullopt;
    const double v = *value;
    if (scIsOneOf(key, {u"early_game_impact_score", u"relative_core_impact_score", u"resilience_score",
                        u"scaling_and_farming_efficiency_score", u"objective_score",
                        u"damage_output_efficiency_score"}))
        return _vd(_bandFromScore5(v), v / 5 * 100);
    if (key == u"combat_score")
        return _vd(_bandFromPct(v), v);
    if (key == u"tempo_setting_score")
        return _vd(_bandFromPct(v * 100), v * 100);
    if (scIsOneOf(key, {u"teamfight_participation", u"gank_participation", u"kill_participation"})) {
        // A fraction up to 1 (so exactly 1 is 100 %); a larger value is a percentage already.
        const double pct = v <= 1 ? v * 100 : v;
        return _vd(_bandFromPct(pct), pct);
    }
    if (key == u"GPM_efficiency" || key == u"XPM_efficiency")
        return _vd(_bandFromRatio(v), v / 2 * 100);
    if (key == u"survival_score") {
        if (!options.bench || !(v > 0))
            return std::nullopt;
        // Dying less often than the benchmark gives a ratio above 1. The band reads the ratio
        // unclamped; the meter is full from a ratio of 2.
        const double ratio = *options.bench / v;
        return _vd(_bandFromRatio(ratio), std::clamp(ratio, 0.0, 2.0) * 50);
    }
    return std::nullopt;
}

} // namespace kestrevan
