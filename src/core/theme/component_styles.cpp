#include "core/theme/component_styles.h"

#include "core/theme/color_tokens.h"

namespace kestrevan {

namespace {

constexpr double kDisabledOpacity = 0.45;

bool has(WidgetStates states, WidgetState state)
{
    return states.testFlag(state);
}

} // namespace

std::optional<QRgb> ButtonStyle::overlayColor(WidgetStates states) const
{
    if (has(states, WidgetState::Pressed))
        return palette::withOpacity(overlayBase, 0.10);
    if (has(states, WidgetState::Hovered))
        return palette::withOpacity(overlayBase, 0.06);
    if (has(states, WidgetState::Focused))
        return palette::withOpacity(overlayBase, 0.10);
    return std::nullopt;
}

std::optional<BorderSide> ButtonStyle::side(WidgetStates states) const
{
    if (has(states, WidgetState::Disabled)) {
        if (!restingSide)
            return std::nullopt;
        return restingSide->withColor(palette::withOpacity(tokens::textBright, 0.12));
    }
    if (has(states, WidgetState::Focused))
        return BorderSide::inside(tokens::accent, 2);
    return restingSide;
}

Qt::CursorShape ButtonStyle::cursor(WidgetStates states) const
{
    return has(states, WidgetState::Disabled) ? Qt::ArrowCursor : Qt::PointingHandCursor;
}

std::optional<QRgb> ButtonStyle::backgroundColor(WidgetStates states) const
{
    if (!background)
        return std::nullopt;
    return has(states, WidgetState::Disabled) ? palette::scaleOpacity(*background, kDisabledOpacity)
                                              : *background;
}

std::optional<QRgb> ButtonStyle::foregroundColor(WidgetStates states) const
{
    if (!foreground)
        return std::nullopt;
    return has(states, WidgetState::Disabled) ? palette::scaleOpacity(*foreground, kDisabledOpacity)
                                              : *foreground;
}

QRgb ChipStyle::fill(WidgetStates states) const
{
    const QRgb base = has(states, WidgetState::Selected) ? tokens::accent : tokens::surfaceRaised;
    return has(states, WidgetState::Disabled) ? palette::scaleOpacity(base, kDisabledOpacity) : base;
}

BorderSide ChipStyle::side(WidgetStates states) const
{
    return BorderSide::inside(has(states, WidgetState::Selected) ? tokens::accent : tokens::border, 1);
}

QRgb ChipStyle::labelColor(WidgetStates states) const
{
    if (has(states, WidgetState::Selected))
        return tokens::inkOnAccent;
    if (has(states, WidgetState::Disabled))
        return tokens::textMuted;
    return tokens::textBody;
}

TextStyle InputStyle::floatingLabel(WidgetStates states) const
{
    if (has(states, WidgetState::Error))
        return floatingLabelBase.withColor(tokens::danger);
    if (has(states, WidgetState::Focused))
        return floatingLabelBase.withColor(tokens::accent);
    return floatingLabelBase.withColor(tokens::textMuted);
}

QRgb InputStyle::fillColor(WidgetStates states) const
{
    if (has(states, WidgetState::Disabled))
        return palette::scaleOpacity(tokens::surfaceRaised, kDisabledOpacity);
    if (has(states, WidgetState::Focused))
        return tokens::surfaceAccentTint;
    return tokens::surfaceRaised;
}

const CutInputBorder &InputStyle::borderFor(WidgetStates states) const
{
    const bool error = has(states, WidgetState::Error);
    if (has(states, WidgetState::Disabled))
        return error ? errorBorder : disabledBorder;
    if (has(states, WidgetState::Focused))
        return error ? focusedErrorBorder : focusedBorder;
    return error ? errorBorder : enabledBorder;
}

QRgb SwitchStyle::thumbColor(WidgetStates states) const
{
    const QRgb base = has(states, WidgetState::Selected) ? tokens::accent : tokens::textMuted;
    return has(states, WidgetState::Disabled) ? palette::scaleOpacity(base, kDisabledOpacity) : base;
}

QRgb SwitchStyle::trackColor(WidgetStates states) const
{
    return has(states, WidgetState::Selected) ? tokens::surfaceAccentTint : tokens::surfaceOverlay;
}

QRgb SwitchStyle::trackOutlineColor(WidgetStates states) const
{
    return has(states, WidgetState::Selected) ? tokens::accent : tokens::border;
}

} // namespace kestrevan
