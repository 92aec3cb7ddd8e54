#pragma once

namespace kestrevan {

// A timing curve: maps linear progress 0..1 to eased progress. Cubic Bézier curves may leave
// 0..1 in between (ease-out-back overshoots), but always start at 0 and end at 1.
class Easing {
public:
    // value(t) = t.
    static Easing linear() { return Easing(); }
    // The CSS cubic-bezier(x1, y1, x2, y2) timing function.
    static Easing cubicBezier(double x1, double y1, double x2, double y2);
    // cubic-bezier(0.215, 0.61, 0.355, 1.0): quick start, soft landing.
    static Easing easeOutCubic() { return cubicBezier(0.215, 0.61, 0.355, 1.0); }
    // cubic-bezier(0.175, 0.885, 0.32, 1.275): lands slightly past the end and springs back.
    static Easing easeOutBack() { return cubicBezier(0.175, 0.885, 0.32, 1.275); }

    // Eased progress for linear progress `t` (clamped to 0..1).
    double transform(double t) const;

    bool isLinear() const { return m_linear; }

    friend bool operator==(const Easing &, const Easing &) = default;

private:
    Easing() = default;

    bool m_linear = true;
    double m_x1 = 0, m_y1 = 0, m_x2 = 1, m_y2 = 1;
};

} // namespace kestrevan
