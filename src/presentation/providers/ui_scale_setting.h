#pragma once

#include <QList>
#include <QString>

namespace kestrevan {

// One step of the UI zoom: its factor and the name the user sees.
struct UiScaleStep {
    double value = 1.0;
    QString label;

    // The factor in whole percent, e.g. "115%".
    QString percentLabel() const;
};

// The five zoom steps and the rules that put any number on one of them.
class UiScaleSetting {
public:
    UiScaleSetting() = delete;

    // Small 0.9, Normal 1.0, Large 1.15, Larger 1.3, Largest 1.5, in that order.
    static const QList<UiScaleStep> &steps();

    // The step value nearest to `x`; 1.0 for a number that is not finite or not above 0. On equal
    // distance the smaller step wins.
    static double snap(double x);
    // The index of the step `x` snaps to.
    static int indexOf(double x);
    static const UiScaleStep &stepFor(double x);
    // The value of the step one below (one above) the one `x` snaps to; the first (last) step
    // keeps its own value.
    static double smaller(double x);
    static double larger(double x);
};

} // namespace kestrevan
