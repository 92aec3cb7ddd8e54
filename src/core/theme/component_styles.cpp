#include "core/theme/component_styles.h"

#include "core/theme/palette.h"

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
        return restingSide->withColor(palette::withOpacity(palette::textBright, 0.12));
    }
    if (has(states, WidgetState::Focused))
        return BorderSide::inside(palette::accent, 2);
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
    const QRgb base = has(states, WidgetState::Selected) ? palette::accent : palette::raised;
    return has(states, WidgetState::Disabled) ? palette::scaleOpacity(base, kDisabledOpacity) : base;
}

BorderSide ChipStyle::side(WidgetStates states) const
{
    return BorderSide::inside(has(states, WidgetState::Selected) ? palette::accent : palette::hairline, 1);
}

QRgb ChipStyle::labelColor(WidgetStates states) const
{
    if (has(states, WidgetState::Selected))
        return palette::inkOnAccent;
    if (has(states, WidgetState::Disabled))
        return palette::textTertiary;
    return palette::textSecondary;
}

TextStyle InputStyle::floatingLabel(WidgetStates states) const
{
    if (has(states, WidgetState::Error))
        return floatingLabelBase.withColor(palette::danger);
    if (has(states, WidgetState::Focused))
        return floatingLabelBase.withColor(palette::accent);
    return floatingLabelBase.withColor(palette::textTertiary);
}

QRgb InputStyle::fillColor(WidgetStates states) const
{
    if (has(states, WidgetState::Disabled))
        return palette::scaleOpacity(palette::raised, kDisabledOpacity);
    if (has(states, WidgetState::Focused))
        return palette::accentTint;
    return palette::raised;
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
    const QRgb base = has(states, WidgetState::Selected) ? palette::accent : palette::textTertiary;
    return has(states, WidgetState::Disabled) ? palette::scaleOpacity(base, kDisabledOpacity) : base;
}

QRgb SwitchStyle::trackColor(WidgetStates states) const
{
    return has(states, WidgetState::Selected) ? palette::accentTint : palette::elevated;
}

QRgb SwitchStyle::trackOutlineColor(WidgetStates states) const
{
    return has(states, WidgetState::Selected) ? palette::accent : palette::hairline;
}

} // namespace kestrevan
