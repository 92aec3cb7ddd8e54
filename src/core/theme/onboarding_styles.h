#pragma once

#include <QRgb>

// The looks of the sign-in and onboarding screens (src/presentation/screens/auth and
// src/presentation/screens/onboarding). Each struct has its default instance; the values live in
// onboarding_styles.cpp, taken from the semantic tokens, so this header stays free of the palette.
namespace kestrevan {

// The framed box the Steam sign-in sits in, and the page behind it.
struct SignInPanelStyle {
    QRgb fill = 0;
    QRgb border = 0;
    QRgb background = 0;
};

// The short message floating over the bottom of the window.
struct SignInToastStyle {
    QRgb fill = 0;
    QRgb text = 0;
};

// The mark and the name logo over the sign-in.
struct SignInWordmarkStyle {
    QRgb color = 0;
};

// The licence screen: its page, the product mark over the header and the line shown when the
// consent could not be recorded.
struct LicenseScreenStyle {
    QRgb background = 0;
    QRgb mark = 0;
    QRgb error = 0;
};

// The game-integration set-up: its page, the note under the "connected" dialog (a tinted panel
// with an edge bar and an eyebrow in the note's colour) and the icon of each dialog.
struct GsiSetupStyle {
    QRgb background = 0;
    QRgb note = 0;
    QRgb noteFill = 0;
    QRgb permissionIcon = 0;
    QRgb notFoundIcon = 0;
    QRgb wrongFolderIcon = 0;
    QRgb connectedIcon = 0;
};


// A row of the terms form: its check box, label, linked words and the rule under it.
struct ConsentRowStyle {
    QRgb rule = 0;
    QRgb box = 0;
    QRgb boxBorder = 0;
    QRgb boxBorderFocused = 0;
    QRgb checkedBox = 0;
    QRgb tick = 0;
    QRgb text = 0;
    QRgb link = 0;
};

const SignInPanelStyle &signInPanelStyle();
const SignInToastStyle &signInToastStyle();
const SignInWordmarkStyle &signInWordmarkStyle();
const LicenseScreenStyle &licenseScreenStyle();
const GsiSetupStyle &gsiSetupStyle();
const ConsentRowStyle &consentRowStyle();
} // namespace kestrevan
