#pragma once

#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"
#include "presentation/widgets/custom/custom_button.h"

#include <QWidget>

#include <functional>

namespace kestrevan {

class CalloutRuleRowFrame;
class SettingsSwitch;

// What the controls of a user's prompt row do.
struct CalloutUserRowActions {
    std::function<void()> onEdit{};
    std::function<void()> onDelete{};
    std::function<void(bool on)> onToggle{};
};

struct CalloutUserRowOptions {
    QString text{};
    bool enabled = true;
    // The content's opacity while the prompt is off.
    double disabledOpacity = 0.5;
    bool saving = false;
    // Object names begin with it ("<prefix>-edit", ...).
    QString namePrefix{};
};

// The parts of a user's prompt row: its texts on the left, then the compact preview, "Edit",
// "Delete" and the switch, all in a rule row frame, faded while the prompt is off. The buttons
// and the switch do nothing while saving.
class CalloutUserRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kControlsGap = 16;
    static constexpr int kControlSpacing = 8;

    // Takes `texts` over.
    CalloutUserRow(QWidget *texts, const CalloutUserRowOptions &options, CalloutPreviewCall preview,
                   CalloutUserRowActions actions, QWidget *parent = nullptr);

    CalloutRuleRowFrame *frame() const { return m_frame; }
    CalloutPreviewButton *previewButton() const { return m_preview; }
    CustomButton *editButton() const { return m_edit; }
    CustomButton *deleteButton() const { return m_delete; }
    SettingsSwitch *enabledSwitch() const { return m_switch; }
    double contentOpacity() const { return m_opacity; }

private:
    double m_opacity;
    CalloutRuleRowFrame *m_frame;
    CalloutPreviewButton *m_preview;
    CustomButton *m_edit;
    CustomButton *m_delete;
    SettingsSwitch *m_switch;
};

} // namespace kestrevan
