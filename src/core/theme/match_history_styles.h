#pragma once

#include "core/theme/color_tokens.h"
#include "core/theme/text_style.h"

// The looks of the match history: its table rows (with the faction leaf and the copyable match
// id) and the header band over them. Text sizes are the scaler's text units, read when asked for.
namespace kestrevan {

struct GameHistoryRowStyle {
    QRgb win = tokens::positive;
    QRgb loss = tokens::danger;
    // The duration's clock, the copyable id at rest and the time under the date.
    QRgb muted = tokens::textBody;
    QRgb text = tokens::textStrong;
    // A picture that does not load: the box and its person icon.
    QRgb placeholderFill = tokens::surfaceOverlay;
    QRgb placeholderIcon = tokens::textMuted;
    // The letter on the faction leaf.
    QRgb leafInk = tokens::surfacePage;
    QRgb copyHover = tokens::surfaceOverlay;
    // The role icons keep their own white.
    QRgb roleIcon = tokens::indicator;

    // Rajdhani 700, 14 units on a 17/14 line.
    TextStyle heroName() const;
    // The number style at weight 600.
    TextStyle strongNumber() const;
    // The number style at 11 units.
    TextStyle smallNumber(QRgb color) const;
    // The faction letter: Rajdhani 700, 9 units on a 1.0 line.
    TextStyle leafLetter() const;
};

struct GameReviewHeaderStyle {
    QRgb bandFill = tokens::surfacePanel;
    QRgb hairline = tokens::divider;
    // The KDA slashes and the dot between role and hero.
    QRgb separator = tokens::textMuted;
    QRgb portraitBorder = tokens::border;
    QRgb portraitFill = tokens::surfaceRaised;
};

const GameHistoryRowStyle &gameHistoryRowStyle();
const GameReviewHeaderStyle &gameReviewHeaderStyle();

} // namespace kestrevan
