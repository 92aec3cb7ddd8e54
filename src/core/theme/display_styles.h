#pragma once

#include <QRgb>

// The looks of the display widgets (src/presentation/widgets/display). Each struct has its
// default instance; the values live in display_styles.cpp, taken from the semantic tokens, so
// this header stays free of the palette and a colour change rebuilds the theme, not the views.
namespace kestrevan {

// The product mark: the tint most views give it and the glow laid behind it.
struct KestrevanMarkStyle {
    QRgb accent = 0;
    QRgb glow = 0;
};

// "▲ +4.2 with KESTREVAN": the tone of a gain and of a loss, the dark base the tone is mixed
// into for the fill, and the mark and wordmark.
struct ScoreDeltaTagStyle {
    QRgb positive = 0;
    QRgb negative = 0;
    QRgb base = 0;
    QRgb brand = 0;
};

// A page header's eyebrow.
struct HeaderBandStyle {
    QRgb eyebrow = 0;
};

// The square shown for a hero picture that is missing or does not load.
struct HeroPortraitStyle {
    QRgb placeholderFill = 0;
    QRgb placeholderIcon = 0;
};


// The small cut-edge buttons (the back chip and the scroll hint): a framed dark box with an
// arrow that lights up under the pointer.
struct CutEdgeButtonStyle {
    QRgb fill = 0;
    QRgb frame = 0;
    QRgb arrow = 0;
    QRgb arrowHovered = 0;
};

// The session recap header's back arrow.
struct GameHeaderBackStyle {
    QRgb arrow = 0;
};

const KestrevanMarkStyle &kestrevanMarkStyle();
const ScoreDeltaTagStyle &scoreDeltaTagStyle();
const HeaderBandStyle &headerBandStyle();
const HeroPortraitStyle &heroPortraitStyle();
const CutEdgeButtonStyle &cutEdgeButtonStyle();
const GameHeaderBackStyle &gameHeaderBackStyle();
} // namespace kestrevan
