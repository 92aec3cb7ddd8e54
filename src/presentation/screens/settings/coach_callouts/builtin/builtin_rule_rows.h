#pragma once

#include "data/models/coach_callouts.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class CalloutRuleRowFrame;
class CustomButton;
class CutValueBox;
class InfoHint;
class RuleRowLayout;
class SettingsSwitch;
class TimeStepper;

// What a built-in rule's row is given. Rows hold no state: every change goes out through the
// callbacks. A kind of row reads only its own callbacks.
struct BuiltinRowOptions {
    CatalogRule rule{};
    // The override shown; none when nothing is changed.
    std::optional<BuiltinOverride> override{};
    // The override's key is staged, not saved yet.
    bool pending = false;
    // A save runs: every control but the preview is disabled.
    bool saving = false;
    CalloutPreviewCall preview{};
    std::function<void(bool on)> onToggle{};
    std::function<void()> onReset{};
    // None: the words cannot be changed and no "Edit" is shown.
    std::function<void()> onEditText{};
    // Timed rows: a signed step in seconds, and a tap on the time.
    std::function<void(int step)> onNudge{};
    std::function<void()> onEditTime{};
    // Condition rows.
    std::function<void()> onEditThreshold{};
    std::function<void()> onEditHold{};
    // Event rows: "Carry only" while a role's own override is shown.
    std::optional<QString> scopeTag{};
};

// The parts every row kind shares: the frame with its edge bar around the laid-out row, and the
// controls in their order ("Edit", the preview, the row's own control, "Reset", the switch).
class BuiltinRowBase : public QWidget {
    Q_OBJECT

public:
    const BuiltinRowOptions &options() const { return m_options; }
    CalloutRuleRowFrame *frame() const { return m_frame; }
    RuleRowLayout *rowLayout() const { return m_layout; }
    CustomButton *editButton() const { return m_edit; }
    CalloutPreviewButton *previewButton() const { return m_preview; }
    CustomButton *resetButton() const { return m_reset; }
    SettingsSwitch *onSwitch() const { return m_switch; }
    bool isOn() const;

protected:
    explicit BuiltinRowBase(BuiltinRowOptions options, QWidget *parent = nullptr);

    // Lays the row out; `ownControl` (taken over) goes between the preview and "Reset".
    void build(QList<QWidget *> tags, std::optional<QString> detail, QWidget *conditionLine, QWidget *ownControl);
    // A tag of the row: "Unsaved" in amber, every other one neutral.
    static QWidget *tag(const QString &label);

    BuiltinRowOptions m_options;

private:
    CalloutRuleRowFrame *m_frame = nullptr;
    RuleRowLayout *m_layout = nullptr;
    CustomButton *m_edit = nullptr;
    CalloutPreviewButton *m_preview = nullptr;
    CustomButton *m_reset = nullptr;
    SettingsSwitch *m_switch = nullptr;
};

// A rule of type "time": its tags, the default time once moved, and the time stepper.
class BuiltinRuleRow : public BuiltinRowBase {
    Q_OBJECT

public:
    explicit BuiltinRuleRow(BuiltinRowOptions options, QWidget *parent = nullptr);

    // None unless the catalog lets the user change the time.
    TimeStepper *stepper() const { return m_stepper; }

private:
    TimeStepper *m_stepper = nullptr;
};

// A rule of type "condition": "Speaks when <noun> <op> <threshold> and stays there for <hold>".
class ConditionBuiltinRow : public BuiltinRowBase {
    Q_OBJECT

public:
    static constexpr int kConditionSpacing = 4;

    explicit ConditionBuiltinRow(BuiltinRowOptions options, QWidget *parent = nullptr);

    QWidget *conditionLine() const;
    // The threshold and the hold: a value box when the user may change them, else plain text.
    QWidget *thresholdView() const { return m_threshold; }
    QWidget *holdView() const { return m_hold; }

private:
    QWidget *m_threshold = nullptr;
    QWidget *m_hold = nullptr;
};

// A rule of type "event": when it plays (an information hint), whether it is muted, and for which
// role when a role's own override is shown.
class EventRuleRow : public BuiltinRowBase {
    Q_OBJECT

public:
    explicit EventRuleRow(BuiltinRowOptions options, QWidget *parent = nullptr);

    InfoHint *momentHint() const { return m_hint; }

private:
    InfoHint *m_hint = nullptr;
};

} // namespace kestrevan
