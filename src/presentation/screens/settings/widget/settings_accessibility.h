#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// What the settings controls that act as buttons (link rows, chips) tell assistive technology:
// a button, enabled and selected as the control says. A control inherits this; the accessibility
// factory finds it on any widget.
class SettingsButtonNode {
public:
    virtual ~SettingsButtonNode() = default;

    virtual bool nodeEnabled() const = 0;
    // None: the control has no selected state.
    virtual std::optional<bool> nodeSelected() const { return std::nullopt; }
    virtual QString nodeLabel() const = 0;

    // Installs the factory that turns such widgets into button nodes; safe to call repeatedly.
    static void installAccessibility();
};

} // namespace kestrevan
