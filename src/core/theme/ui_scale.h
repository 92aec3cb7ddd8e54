#pragma once

#include <QMarginsF>
#include <QObject>
#include <QSizeF>

#include <optional>

namespace kestrevan {

// The screen-size scaler. Views are designed on a 1440 × 900 canvas; a design value becomes
// logical pixels by one of four units derived from the layout size W × H (each side capped at
// the canvas) and the UI zoom a:
//   width unit  = W ÷ 1440 × a          horizontal sizes and most spacings
//   height unit = max(H, 700) ÷ 900 × a vertical sizes
//   text unit   = W ÷ 1440 × a          font sizes follow the width
//   radius unit = min(width unit, height unit)
// The zoom layer lays the application out in a box of the window size ÷ a and stretches that box
// over the window. Widgets cannot be stretched, so they are laid out at the window's own size and
// the stretch goes into the units: a is 1 until the zoom layer applies one, and with a at 1 no
// unit exceeds 1. Fixed-pixel tokens follow the zoom alone (`zoom()`).
// Process-wide; the shell feeds it the window size and zoom, and views re-layout on `unitsChanged`.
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
    static QSizeF scalerSizeFor(QSizeF windowSize) { return screenUtilSizeFor(windowSize); }
    // The zoom a window of `size` is drawn at for a user zoom: the automatic zoom times the user's,
    // where zooming in never shrinks the layout box below `reference` (default: the canvas) nor
    // goes below the automatic zoom. A user zoom of exactly 1, or one that is not a finite number
    // above 0, leaves the automatic zoom.
    static double effectiveZoomFor(QSizeF size, std::optional<QSizeF> reference, double userZoom);
    // Whether the scaler's size differs between two window sizes, so its units change.
    static bool rescaleNeeded(QSizeF oldWindowSize, QSizeF newWindowSize);

    // Called by the shell whenever the main window resizes; keeps the zoom.
    void setWindowSize(QSizeF windowSize);
    // Sets W × H directly (capped at the canvas). Sizes with a side ≤ 0 are ignored: a window
    // collapsed for a moment must not shrink every view to nothing.
    void setLayoutSize(QSizeF layoutSize);
    // The zoom layer's state in one step: W × H as setLayoutSize takes it, and the zoom a (a zoom
    // that is not a finite number above 0 is ignored).
    void apply(QSizeF layoutSize, double zoom);
    QSizeF layoutSize() const { return m_layout; }
    double zoom() const { return m_zoom; }

    double widthUnit() const { return m_layout.width() / kDesignWidth * m_zoom; }
    double heightUnit() const;
    double textUnit() const { return m_layout.width() / kDesignWidth * m_zoom; }
    double radiusUnit() const;

    // A fixed-pixel design value at the zoom.
    double scaleFixed(double designValue) const { return designValue * m_zoom; }
    // A design value in logical pixels, by unit.
    double scaleWidth(double designValue) const { return designValue * widthUnit(); }
    double scaleHeight(double designValue) const { return designValue * heightUnit(); }
    double scaleText(double designValue) const { return designValue * textUnit(); }
    double scaleRadius(double designValue) const { return designValue * radiusUnit(); }

    // Runs `apply` now and again after every change of the units while `context` lives: for
    // lengths a widget hands over once (fixed sizes, layout margins, styles it keeps a copy of).
    template <typename F> static void follow(const QObject *context, F apply)
    {
        apply();
        QObject::connect(&instance(), &UiScale::unitsChanged, context, std::move(apply));
    }

signals:
    // The layout size, and so the units, changed.
    void unitsChanged();

private:
    UiScale() = default;

    QSizeF m_layout{kDesignWidth, kDesignHeight};
    double m_zoom = 1;
};

// A fixed-pixel length (the kit's own sizes and the lengths in a widget's options) in logical
// pixels at the current zoom. Read it when laying out or painting, never once at construction.
inline double zoomed(double designPixels)
{
    return UiScale::instance().scaleFixed(designPixels);
}

inline QSizeF zoomed(QSizeF designSize)
{
    return designSize * UiScale::instance().zoom();
}

inline QMarginsF zoomed(const QMarginsF &designMargins)
{
    return designMargins * UiScale::instance().zoom();
}

// `zoomed`, rounded to whole pixels for Qt's integer geometry.
inline int zoomedPx(double designPixels)
{
    return qRound(zoomed(designPixels));
}

} // namespace kestrevan
