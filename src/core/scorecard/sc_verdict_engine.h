#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrevan {

// The five verdict bands, best first; the order is also their index (0 to 4).
enum class ScVerdictTone { elite, good, onpar, below, weak };

// A graded score: its band, the band's label and how full the verdict meter is (3..100).
struct ScVerdict {
    ScVerdictTone tone = ScVerdictTone::weak;
    QString label;
    double percent = 3;

    friend bool operator==(const ScVerdict &, const ScVerdict &) = default;
};

// Named arguments of `ScVerdictEngine::forScoreKey`: `{.bench = 5}`.
struct ScVerdictOptions {
    // The benchmark; only "survival_score" reads it.
    std::optional<double> bench;
};

// The one place that grades the scorecard's scores. It knows a fixed set of score keys (matched
// exactly, case included), puts each on one of three scales and gives no verdict for any other
// key or an absent value. Pure: no state, no I/O, no time.
class ScVerdictEngine {
public:
    ScVerdictEngine() = delete;

    static std::optional<ScVerdict> forScoreKey(QStringView key, std::optional<double> value,
                                                ScVerdictOptions options = {});

    // The label shown for a band: "Elite", "Strong", "On par", "Below par", "Needs work".
    static QString labelFor(ScVerdictTone tone);

private:
    static ScVerdictTone _bandFromScore5(double score);
    static ScVerdictTone _bandFromPct(double pct);
    static ScVerdictTone _bandFromRatio(double ratio);
    static double _clampPct(double raw);
    static ScVerdict _vd(ScVerdictTone tone, double rawPercent);
};

} // namespace kestrevan
