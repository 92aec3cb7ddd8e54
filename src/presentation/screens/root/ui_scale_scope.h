#pragma once

#include <QSizeF>

#include <optional>

namespace kestrevan {

// What the zoom layer gives everything below it: the design constants and the user's zoom at the
// layer's last build. Dependents are told when `zoom` changes; the rest never does.
struct UiScaleScope {
    static constexpr QSizeF kDesignSize{1440, 900};
    static constexpr QSizeF kMinLayoutSize{960, 600};
    // "Normal" draws at this share of the automatic zoom.
    static constexpr double kBaseFactor = 0.9;

    QSizeF designSize = kDesignSize;
    QSizeF minLayoutSize = kMinLayoutSize;
    double zoom = 1.0;
    double baseFactor = kBaseFactor;

    // The zoom a window of `size` is drawn at: the effective zoom for the user zoom
    // zoom × baseFactor, never shrinking the layout box below the minimum layout size.
    double zoomFor(QSizeF size) const;
    // The layout box of a window of `size`: its size divided by zoomFor.
    QSizeF logicalSizeFor(QSizeF size) const;
};

// What the application's screens see of the window.
struct RootMediaData {
    QSizeF size;                  // the layout box, in the screens' logical pixels
    double devicePixelRatio = 1;  // physical pixels per logical pixel of the box
    double textScale = 1;         // the user's text scaling, within 0.9 to 1.15

    friend bool operator==(const RootMediaData &, const RootMediaData &) = default;
};

// The user's text scaling as the screens get it: clamped to 0.9..1.15; none counts as 1.
double clampedTextScale(std::optional<double> textScale);

// The screens' media data for a window of `size` at `devicePixelRatio`: the scope's zoom and box
// when there is a zoom layer above, else the automatic ones.
RootMediaData rootMediaDataFor(QSizeF size, double devicePixelRatio, std::optional<double> textScale,
                               const std::optional<UiScaleScope> &scope);

} // namespace kestrevan
