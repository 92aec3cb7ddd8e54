#pragma once

#include <QObject>
#include <QSizeF>

namespace kestrevan {

// The screen-size scaler. Views are designed on a 1440 × 900 canvas; a design value becomes
// logical pixels by one of four units derived from the layout size W × H (each side capped at
// the canvas, so no unit exceeds 1):
//   width unit  = W ÷ 1440          horizontal sizes and most spacings
//   height unit = max(H, 700) ÷ 900 vertical sizes
//   text unit   = W ÷ 1440          font sizes follow the width
//   radius unit = min(width unit, height unit)
// Process-wide; the shell feeds it the window size and views re-layout on `unitsChanged`.
class UiScale final : public QObject {
    Q_OBJECT

public:
    static constexpr double kDesignWidth = 1440;
    static constexpr double kDesignHeight = 900;
    // Below this height the height unit stops shrinking (split-screen mode).
    static constexpr double kMinScaledHeight = 700;

    static UiScale &instance();

    // The automatic zoom of a window: min(width ÷ 1440, height ÷ 900), but at least 1, so only
    // windows larger than the canvas are scaled down.
    static double autoZoomFor(QSizeF windowSize);
    // The window's logical size: both sides divided by its zoom.
    static QSizeF logicalSizeFor(QSizeF windowSize);
    // The size handed to the scaler: the logical size with each side capped at the canvas.
    static QSizeF screenUtilSizeFor(QSizeF windowSize);

    // Called by the shell whenever the main window resizes.
    void setWindowSize(QSizeF windowSize);
    // Sets W × H directly (capped at the canvas). Sizes with a side ≤ 0 are ignored: a window
    // collapsed for a moment must not shrink every view to nothing.
    void setLayoutSize(QSizeF layoutSize);
    QSizeF layoutSize() const { return m_layout; }

    double widthUnit() const { return m_layout.width() / kDesignWidth; }
    double heightUnit() const;
    double textUnit() const { return m_layout.width() / kDesignWidth; }
    double radiusUnit() const;

    // A design value in logical pixels, by unit.
    double scaleWidth(double designValue) const { return designValue * widthUnit(); }
    double scaleHeight(double designValue) const { return designValue * heightUnit(); }
    double scaleText(double designValue) const { return designValue * textUnit(); }
    double scaleRadius(double designValue) const { return designValue * radiusUnit(); }

signals:
    // The layout size, and so the units, changed.
    void unitsChanged();

private:
    UiScale() = default;

    QSizeF m_layout{kDesignWidth, kDesignHeight};
};

} // namespace kestrevan
