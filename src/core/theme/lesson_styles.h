#pragma once

#include <QRgb>

// The looks of the lane lessons: the viewer screen around the lesson page, and the lesson banner
// of the analysis screen. Their navy shades are the lesson views' own.
namespace kestrevan {

struct LessonViewerStyle {
    QRgb background = 0xFF05060C;
    // The error panel.
    QRgb errorBackground = 0xFF04080E;
    QRgb errorIcon = 0xFF7088A8;
    double errorIconSize = 34;
    QRgb errorText = 0xFFC5DCFF;
    // The loading overlay.
    double loaderSize = 96;
    QRgb overlayTitle = 0xFFF1F5F9;
    QRgb overlayProgress = 0xFF8BA0BD;
    // The Back chip.
    QRgb chipFill = 0xFF0A111B;
    QRgb chipBorder = 0x29FFFFFF;
    QRgb chipText = 0xFFC5DCFF;
    double chipIconSize = 14;
    // The coming-soon dialog.
    QRgb dialogFill = 0xFF0A111B;
    QRgb dialogBorder = 0x14FFFFFF;
    double dialogRadius = 2;
};

struct LessonBannerStyle {
    double height = 240;
    double radius = 2;
    QRgb panelFill = 0xFF070D16;
    QRgb border = 0x14FFFFFF;
    QRgb borderHovered = 0x29FFFFFF;
    // The left-to-right shade over the map picture, at stops 0, 0.45 and 1.
    double shade[3] = {0.92, 0.70, 0.35};
    double shadeDimmed[3] = {0.96, 0.85, 0.75};
    QRgb skeletonFill = 0xFF0A111B;
    QRgb error = 0xFFFF4D4D;
    QRgb stage = 0xFFC5DCFF;
    double loaderSize = 54;
    // Tags: the laning window, "NEW · REPLAY" and the moments.
    QRgb tagFill = 0xFF0A111B;
    QRgb tagBorder = 0x29FFFFFF;
    QRgb tagText = 0xFF8FA6C4;
    QRgb momentTime = 0xFFC5DCFF;
    QRgb danger = 0xFFFF4D4D;
    QRgb count = 0xFF8FA6C4;
    // The route drawing.
    QRgb route = 0xFFC5DCFF;
};

inline const LessonViewerStyle &lessonViewerStyle()
{
    static const LessonViewerStyle style;
    return style;
}

inline const LessonBannerStyle &lessonBannerStyle()
{
    static const LessonBannerStyle style;
    return style;
}

} // namespace kestrevan
