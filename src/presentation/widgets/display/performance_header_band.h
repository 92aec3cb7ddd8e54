#pragma once

#include "presentation/widgets/display/header_band.h"

namespace kestrevan {

// The profile tab's header: the eyebrow "PERFORMANCE PROFILE", 8 px, and the headline, which
// rises in the first time the band is built in the process and again on each tab entrance.
class PerformanceHeaderBand : public HeaderBand {
    Q_OBJECT

public:
    static inline const QString kRevealKey = QStringLiteral("performance.header");
    static inline const QString kEyebrow = QStringLiteral("Performance profile");
    static inline const QString kHeadline = QStringLiteral("Your recent matches, measured");

    explicit PerformanceHeaderBand(QWidget *parent = nullptr);
};

} // namespace kestrevan
