#pragma once

#include "core/theme/border_side.h"
#include "core/theme/color_tokens.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/decoration.h"
#include "core/theme/text_style.h"
#include "core/theme/widget_states.h"

#include <QMarginsF>

#include <chrono>
#include <optional>

namespace kestrevan {

// Per-component styles of the stock controls. Each resolves its colours and sides from the
// control's current states; a widget paints only from its style and the tokens.

struct ButtonStyle {
    // Overlays and the disabled side are drawn from these.
    QRgb overlayBase = 0;
    std::optional<BorderSide> restingSide;
    std::optional<CutShapeBorder> shape;
    // Unset: the control's own default (the icon button keeps its own colours).
    std::optional<QRgb> background;
    std::optional<QRgb> foreground;
    std::optional<double> elevation;
    std::chrono::milliseconds animationDuration{180};
    bool splash = false;
    // The glow behind the house button at rest: on by default where `glowsAtRest` and the button
    // keeps the style's own fill; any button may ask for it.
    BoxShadow restGlow{tokens::accentGlow, {0, 0}, 12, 0};
    bool glowsAtRest = false;
    // A line under the label, in the label's colour.
    bool underline = false;

    // Pressed 0.10, else hovered 0.06, else focused 0.10, else none.
    std::optional<QRgb> overlayColor(WidgetStates states) const;
    // Disabled: the resting side in bright text at 0.12; focused: a 2 px accent side inside;
    // else the resting side.
    std::optional<BorderSide> side(WidgetStates states) const;
    Qt::CursorShape cursor(WidgetStates states) const;
    // The given colours, at 45 % of their opacity when disabled.
    std::optional<QRgb> backgroundColor(WidgetStates states) const;
    std::optional<QRgb> foregroundColor(WidgetStates states) const;
    std::optional<QRgb> iconColor(WidgetStates states) const { return foregroundColor(states); }
};

struct ChipStyle {
    std::optional<CutShapeBorder> shape;
    TextStyle label;
    QRgb checkmarkColor = 0;
    double iconSize = 16;
    QRgb iconColor = 0;
    double elevation = 0;
    double pressElevation = 0;
    QRgb shadowColor = 0;
    QRgb selectedShadowColor = 0;
    QRgb surfaceTint = 0;
    // The glow of a selected chip that asks for one.
    BoxShadow selectedGlow{tokens::accentGlow, {0, 0}, 12, 0};

    QRgb fill(WidgetStates states) const;
    BorderSide side(WidgetStates states) const;
    QRgb labelColor(WidgetStates states) const;
    TextStyle labelStyle(WidgetStates states) const { return label.withColor(labelColor(states)); }
};

struct InputStyle {
    TextStyle label;
    TextStyle floatingLabelBase;
    bool labelAlwaysFloats = true;
    TextStyle hint;
    TextStyle helper;
    TextStyle error;
    QMarginsF contentPadding{12, 12, 12, 12};
    bool filled = true;
    QRgb focusColor = 0;
    QRgb hoverColor = 0;
    // The entered text, the caret and the selection behind selected text.
    QRgb textColor = tokens::textStrong;
    QRgb cursorColor = tokens::accent;
    QRgb selectionColor = tokens::selection;
    CutInputBorder border;
    CutInputBorder enabledBorder;
    CutInputBorder disabledBorder;
    CutInputBorder focusedBorder;
    CutInputBorder errorBorder;
    CutInputBorder focusedErrorBorder;

    // Danger with an error, else accent when focused, else the tertiary text colour.
    TextStyle floatingLabel(WidgetStates states) const;
    QRgb fillColor(WidgetStates states) const;
    // The border a field in `states` draws; an error shows also while focused or disabled.
    const CutInputBorder &borderFor(WidgetStates states) const;
};

struct SwitchStyle {
    double trackOutlineWidth = 1;
    QRgb overlayColor = 0;
    double splashRadius = 0;

    QRgb thumbColor(WidgetStates states) const;
    QRgb trackColor(WidgetStates states) const;
    QRgb trackOutlineColor(WidgetStates states) const;
};

struct TooltipStyle {
    QMarginsF padding{12, 8, 12, 8};
    QRgb fill = 0;
    BorderSide border;
    double radius = 2;
    TextStyle text;
    std::chrono::milliseconds waitDuration{80};
    std::chrono::milliseconds showDuration{8000};
    std::chrono::milliseconds exitDuration{60};
};

struct AppBarStyle {
    QRgb background = 0;
    QRgb foreground = 0;
    double elevation = 0;
};

// Cards, dialogs and other panels: a fill, an elevation and rounded corners.
struct PanelStyle {
    std::optional<QRgb> color;
    double elevation = 0;
    double radius = 2;
};

struct DividerStyle {
    QRgb color = 0;
    double thickness = 1;
};

struct IconStyle {
    double size = 24;
    QRgb color = 0;
};

// The dark colour scheme; roles nothing reads are left out.
struct ColorSchemeTokens {
    QRgb primary = 0;
    QRgb onPrimary = 0;
    QRgb secondary = 0;
    QRgb onSecondary = 0;
    QRgb error = 0;
    QRgb onError = 0;
    QRgb surface = 0;
    QRgb onSurface = 0;
    QRgb onSurfaceVariant = 0;
    QRgb outline = 0;
    QRgb outlineVariant = 0;
};

} // namespace kestrevan
