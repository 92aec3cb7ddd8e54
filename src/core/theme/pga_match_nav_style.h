/*
 * Fixed colours and sizes for drawing the match bar, with no state and no computation. Colours are
 * written 0xAARRGGBB, so a first byte below FF makes a translucent colour that shows what lies
 * beneath.
 */
#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>

namespace kestrevan {

// Colours and sizes of the analysis screen's match bar.
struct PgaMatchNavStyle {
    static constexpr QRgb kSurface = 0xFF0A111B;
    static constexpr QRgb kNewSurface = 0xFF102036;
    static constexpr QRgb kAccent = 0xFF3D8BFF;
    static constexpr QRgb kSelectedLabel = 0xFF04101F;
    static constexpr QRgb kHot = 0xFFC5DCFF;
    static constexpr QRgb kIdle = 0xFF8FA6C4;
    static constexpr QRgb kIdleOutline = 0x29FFFFFF;
    // kAccent's 3D8BFF at alpha 0x8C, 140 of 255 or about 55 %. It is a separate literal: a new
    // accent has to be entered here too.
    static constexpr QRgb kGlow = 0x8C3D8BFF;
    static constexpr double kGlowBlur = 12;
    static constexpr QRgb kHairline = 0x14FFFFFF;
    static constexpr double kButtonWidth = 148;
    static constexpr double kHeight = 32;
    static constexpr double kIconSize = 18;
    static constexpr double kIconGap = 4;
    static constexpr double kDisabledOpacity = 0.4;
    static constexpr double kHoverLift = 1;
    static inline const QSizeF kCut{6, 11};
    static inline const QString kChevronPath = QStringLiteral(":/assets/icons/chevron-right.svg");
};

} // namespace kestrevan
