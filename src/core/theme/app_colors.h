#pragma once

#include "core/theme/decoration.h"

namespace kestrevan {

// Gradients and shadows built from the palette; a new value per call.
class AppColors {
public:
    AppColors() = delete;

    // Black at 0.001: practically invisible, yet it still takes the mouse for hover detection.
    static QRgb hoverTargetTransparent();
    // The transparent end of the area gradient under the recent-matches chart.
    static QRgb mostRecentGraphGradientEnd();
    // The sheen of glass containers, top-left to bottom-right.
    static LinearGradientSpec glassDefaultGradient();
    static QRgb profileImageWhiteShadow();
    static QRgb profileImageBlueShadow();
    // The halo of the profile picture.
    static QList<BoxShadow> profileImageBoxShadows();
    // The wash behind a match card of the session recap: red for a loss, green otherwise.
    static LinearGradientSpec sessionSingleMatchGradient(bool isLoss);
    // The flag above, from a match result text: "loss" after trimming and lower-casing.
    static bool isLossResult(const QString &resultText);
};

} // namespace kestrevan
