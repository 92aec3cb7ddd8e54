/*
 * Builds the rows for timed, condition and event callouts from one set of options. Each
 * constructor turns the computed labels into tag widgets, makes the control or condition line its
 * kind needs, and hands them to the shared build(), which adds the common controls and lays out
 * the row. Taps go out through the callbacks in the options; nothing here changes the override
 * itself. While a save is running the editing controls stay in place but are locked, and only the
 * preview keeps its callback.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_rule_rows.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/builtin_callout_styles.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_row_parts.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_rule_facts.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QVBoxLayout>

namespace kestrevan {

namespace bc = builtin_callout;

namespace {

StyledText *builtinSmallText(const QString &text)
{
    auto *label = new StyledText(text);
    label->followStyle(&AppTextStyles::small);
    return label;
}

} // namespace

BuiltinRowBase::BuiltinRowBase(BuiltinRowOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Reads the member, since the parameter has been moved from. The subclasses do the same.
    setObjectName(QStringLiteral("callout-builtin-row-") + m_options.rule.id);
}

bool BuiltinRowBase::isOn() const
{
    return bc::isOn(m_options.override);
}

QWidget *BuiltinRowBase::tag(const QString &label)
{
    // The unsaved tag is known by its text alone, so labels must use the shared constant to get
    // this colour.
    if (label == bc::kUnsavedTag)
        return new SettingsTag(label, builtinCalloutStyle().unsavedTag);
    return new SettingsTag(label);
}

// Called once, at the end of each subclass constructor, when its tags and own control exist; a
// second call would try to give the widget a second layout. The widgets passed in have no parent
// yet and get one when the layouts take them. The order of the appends is the order on screen:
// edit, preview, own control, reset, switch.
void BuiltinRowBase::build(QList<QWidget *> tags, std::optional<QString> detail, QWidget *conditionLine,
                           QWidget *ownControl)
{
    const BuiltinRowOptions &o = m_options;
    const bool saving = o.saving;
    QList<QWidget *> controls;
    // No edit callback means no button at all. During a save the button stays without its
    // callback, so the row does not shift.
    if (o.onEditText) {
        m_edit = calloutTextButton(QStringLiteral("Edit"), saving ? nullptr : o.onEditText);
        m_edit->setObjectName(QStringLiteral("callout-row-edit"));
        controls.append(m_edit);
    }
    // Plays the words as they now stand, the override's if it has its own. It changes nothing, so
    // it is not locked during a save.
    m_preview = new CalloutPreviewButton(bc::spokenText(o.rule, o.override), o.preview, true);
    m_preview->setObjectName(QStringLiteral("callout-row-preview"));
    controls.append(m_preview);
    if (ownControl)
        controls.append(ownControl);
    // Offered only when there is something to undo; an empty override does not count.
    if (bc::modified(o.override)) {
        m_reset = calloutTextButton(QStringLiteral("Reset"), saving ? nullptr : o.onReset);
        m_reset->setObjectName(QStringLiteral("callout-row-reset"));
        controls.append(m_reset);
    }
    if (o.rule.userEditable.enabled) {
        m_switch = new SettingsSwitch(isOn());
        m_switch->setObjectName(QStringLiteral("callout-row-switch"));
        m_switch->setAccessibleName(humanizeRuleId(o.rule.id));
        m_switch->setEnabled(!saving);
        // Only passes the wish on. Neither the switch nor the override is changed here, so the
        // owner has to act on the callback. The options are read through this at the time of the
        // tap, not copied.
        connect(m_switch, &SettingsSwitch::toggleRequested, this, [this](bool on) {
            if (m_options.onToggle && !m_options.saving)
                m_options.onToggle(on);
        });
        controls.append(m_switch);
    }

    // Designated initialisers must follow the order in which RuleRowContent declares its fields.
    m_layout = new RuleRowLayout({.enabled = isOn(),
                                  .name = humanizeRuleId(o.rule.id),
                                  .tags = std::move(tags),
                                  .spokenText = bc::spokenText(o.rule, o.override),
                                  .detail = std::move(detail),
                                  .conditionLine = conditionLine,
                                  .controls = controls});
    m_frame = new CalloutRuleRowFrame(isOn(), m_layout, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
}

BuiltinRuleRow::BuiltinRuleRow(BuiltinRowOptions options, QWidget *parent) : BuiltinRowBase(std::move(options), parent)
{
    const BuiltinRowOptions &o = m_options;
    QList<QWidget *> tags;
    for (const QString &label : bc::timedTags(o.rule, o.override, o.pending))
        tags.append(tag(label));
    // Without leave to change the time no stepper is made, and build() skips a null control.
    if (o.rule.userEditable.time)
        m_stepper = new TimeStepper(bc::effectiveTime(o.rule, o.override), o.saving, o.onNudge, o.onEditTime);
    build(tags, bc::timedDetail(o.rule, o.override), nullptr, m_stepper);
}

ConditionBuiltinRow::ConditionBuiltinRow(BuiltinRowOptions options, QWidget *parent)
    : BuiltinRowBase(std::move(options), parent)
{
    const BuiltinRowOptions &o = m_options;
    QList<QWidget *> tags;
    for (const QString &label : bc::conditionTags(o.override, o.pending))
        tags.append(tag(label));

    // Has no parent here; the row layout takes it over when build() passes it on. The pieces are
    // added in reading order and can wrap between each other, as in "Speaks when unspent gold goes
    // over", "1500", "and stays there for" and the hold time.
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("callout-condition-line"));
    auto *wrap = new WrapLayout(kConditionSpacing, kConditionSpacing, line);
    addBuiltinCentred(wrap, builtinSmallText(bc::conditionLead(o.rule)));
    // A value the catalog lets the user change is a box to tap; otherwise plain figures.
    auto value = [&o](const QString &text, bool editable, const std::function<void()> &onTap) -> QWidget * {
        // Holds for the threshold and the hold time separately, so one can be a box while the
        // other is plain text.
        if (!editable) {
            auto *plain = new StyledText(text);
            plain->followStyle(&AppTextStyles::number);
            return plain;
        }
        // During a save the value is still drawn as a box but has no callback, which disables it.
        // The box keeps its own copy of the callback; the reference to the options is used only
        // within this constructor.
        return new CutValueBox(text, o.saving ? nullptr : onTap);
    };
    m_threshold = value(QString::number(bc::effectiveThreshold(o.rule, o.override)), o.rule.userEditable.threshold,
                        o.onEditThreshold);
    m_threshold->setObjectName(QStringLiteral("callout-threshold"));
    addBuiltinCentred(wrap, m_threshold);
    addBuiltinCentred(wrap, builtinSmallText(QStringLiteral("and stays there for")));
    m_hold = value(formatMmss(bc::effectiveHold(o.rule, o.override)), o.rule.userEditable.duration, o.onEditHold);
    m_hold->setObjectName(QStringLiteral("callout-hold"));
    addBuiltinCentred(wrap, m_hold);

    build(tags, bc::conditionDetail(o.rule, o.override), line, nullptr);
}

QWidget *ConditionBuiltinRow::conditionLine() const
{
    return rowLayout()->conditionLine();
}

EventRuleRow::EventRuleRow(BuiltinRowOptions options, QWidget *parent) : BuiltinRowBase(std::move(options), parent)
{
    const BuiltinRowOptions &o = m_options;
    m_hint = new InfoHint(bc::eventHint(o.rule.id));
    // The hint goes first, ahead of the text tags, so tagTexts() starts with an empty entry for
    // it.
    QList<QWidget *> tags{m_hint};
    for (const QString &label : bc::eventTags(o.override, o.pending, o.scopeTag))
        tags.append(tag(label));
    // An event rule has no time or threshold to adjust, so it passes no detail, condition line or
    // control of its own; what the user can change comes from the common controls.
    build(tags, std::nullopt, nullptr, nullptr);
}

} // namespace kestrevan
