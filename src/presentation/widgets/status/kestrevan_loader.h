#pragma once

#include "presentation/widgets/motion_aids/gated_lottie.h"

namespace kestrevan {

// The animated product mark: "Kestrvan_converted.json" looping at 30 frames per second in a
// square of `size` logical pixels (at zoom 1), paused while the application is in the background.
class KestrevanLoader : public GatedLottie {
    Q_OBJECT

public:
    static inline const QString kAsset = QStringLiteral(":/assets/animation/Kestrvan_converted.json");
    static constexpr double kFrameRate = 30;

    explicit KestrevanLoader(double size, QWidget *parent = nullptr);
};

} // namespace kestrevan
