/*
 * Builds the editor form for one timed prompt, validates it and closes with a plain record for the
 * caller to store. The constructor fills the fields from an existing prompt, a template or
 * defaults; after that the text fields hold their own text, while the repeat flag, roles and
 * delivery flags live in members that callbacks update. Saving runs the checks, looks for overlaps
 * with other callouts and, if there are some, waits for a second dialog before closing. The free
 * function at the end opens the dialog and turns its untyped answer back into an optional record.
 */
#include "presentation/screens/settings/coach_callouts/timed/custom_prompt_dialog.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/callout_screen_styles.h"
#include "data/models/callout_clash.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_clash_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_delivery_toggle.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_role_selector.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/shake.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace kestrevan {

namespace {

using PromptDialogSelf = std::shared_ptr<QPointer<CustomPromptDialog>>;

// Runs before the dialog object exists, because the base class needs its options first. The title
// depends on `existing` alone, so a prompt begun from a template still reads as an addition.
SettingsDialogOptions promptDialogOptions(const CustomPromptDialogInputs &inputs,
                                          const PromptDialogSelf &self)
{
    // The button takes its action from the closer and is then bound to it, so the closer can find
    // the dialog to close once the button is clicked.
    const CalloutDialogCloser closer;
    CustomButton *cancel =
        closer.bind(calloutTextButton(QStringLiteral("Cancel"), closer.action(), false, ButtonSize::Medium));
    cancel->setObjectName(QStringLiteral("prompt-cancel"));
    // The shared holder is still empty here; the constructor body stores the dialog in it later.
    // Capturing `self` by value keeps the holder alive with the button, and the inner QPointer
    // turns null if the dialog is destroyed.
    CustomButton *save = CustomButton::primary(
        [self] {
            if (*self)
                (*self)->_save();
        },
        {.text = QStringLiteral("Save prompt")});
    save->setObjectName(QStringLiteral("prompt-save"));
    SettingsDialogOptions options;
    options.title = inputs.existing ? CustomPromptDialog::kEditTitle : CustomPromptDialog::kAddTitle;
    options.actions = {cancel, settingsDialogGap(), save};
    // The padding is added on both sides so that the content itself keeps its full 420 units.
    options.width = CustomPromptDialog::kContentWidth + 2 * SettingsDialog::kPadding;
    return options;
}

// The existing prompt, else the template's, else none.
const std::optional<CustomPrompt> &promptSource(const CustomPromptDialogInputs &inputs)
{
    // Both branches are lvalues of the same type, so this returns a reference into `inputs`
    // without a copy. The result must not outlive that object.
    return inputs.existing ? inputs.existing : inputs.templatePrompt;
}

} // namespace

// Delegates so that one holder exists before the base class is built and can be given both to the
// Save button and to the constructor that fills it.
CustomPromptDialog::CustomPromptDialog(CustomPromptDialogInputs inputs, QWidget *parent)
    : CustomPromptDialog(std::make_shared<QPointer<CustomPromptDialog>>(), std::move(inputs), parent)
{
}

// The limit is formatted from the same constant that `_checked()` tests, so the text follows if
// the limit changes.
QString CustomPromptDialog::timeError()
{
    return QStringLiteral("Time must be m:ss between 0:00 and ") + formatMmss(kMaxStartSeconds) +
           QStringLiteral(".");
}

QString CustomPromptDialog::intervalError()
{
    return QStringLiteral("Repeat interval must be between ") + formatMmss(kMinIntervalSeconds) +
           QStringLiteral(" and ") + formatMmss(kMaxIntervalSeconds) + QStringLiteral(".");
}

// The base class is initialised before the members, so the lambda may still read `inputs` by
// reference; only afterwards is it moved into `m_inputs`. From then on the body has to use
// `m_inputs`.
CustomPromptDialog::CustomPromptDialog(std::shared_ptr<QPointer<CustomPromptDialog>> self,
                                       CustomPromptDialogInputs inputs, QWidget *parent)
    : SettingsDialog(
          [&] {
              SettingsDialogOptions options = promptDialogOptions(inputs, self);
              options.content = new QWidget;
              return options;
          }(),
          parent),
      m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("custom-prompt-dialog"));
    *self = this;

    // Refers into `m_inputs`, which lives as long as the dialog.
    const std::optional<CustomPrompt> &source = promptSource(m_inputs);
    const CalloutTrigger trigger = source ? source->trigger : CalloutTrigger{};
    m_roles = source ? source->roles : QStringList{QStringLiteral("all")};
    // There is no separate repeat flag in the trigger: a prompt repeats when it has an interval.
    m_repeat = source && trigger.repeatIntervalSeconds.has_value();
    m_chime = source && source->chime;
    m_quietGate = source && source->quietGate;
    const QString text = source ? source->text : QString();
    const QString time = source ? formatMmss(trigger.atTimeSeconds.value_or(0)) : QString();
    // The hidden fields get defaults too, so turning Repeat on for a one-time prompt offers 5:00
    // and 40:00. The dereference is covered by `m_repeat`, which is true only when the interval is
    // set.
    const QString interval = m_repeat ? formatMmss(*trigger.repeatIntervalSeconds) : kDefaultInterval;
    // A repeating source without an end also starts at 40:00 here, and since `_checked()` demands
    // an end for a repeat, saving gives it one.
    const QString until =
        source && trigger.repeatUntilSeconds ? formatMmss(*trigger.repeatUntilSeconds) : kDefaultUntil;

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Created before the message field, whose change callback updates it, although it is placed
    // below that field.
    m_preview =
        new CalloutPreviewButton(text, m_inputs.preview, false, CalloutPreviewButton::kDefaultIconSize);
    m_preview->setObjectName(QStringLiteral("prompt-preview"));
    m_message = new SettingsField({.label = QStringLiteral("MESSAGE"),
                                   .text = text,
                                   .hint = kMessageHint,
                                   .onChanged =
                                       [this](const QString &changed) {
                                           // Keeps the spoken preview in step with the unsaved
                                           // text.
                                           if (m_preview)
                                               m_preview->setText(changed);
                                       },
                                   .maxLength = kMaxMessageLength,
                                   .autofocus = true});
    m_message->setObjectName(QStringLiteral("prompt-message"));
    column->addWidget(m_message);
    column->addWidget(m_preview, 0, Qt::AlignRight);
    addZoomedSpacing(column, kSmallGap);

    // The picker's 90 minutes match `kMaxStartSeconds` (90 * 60 = 5400). Text can also be typed,
    // so `_checked()` tests the range again on save.
    m_time = new MmssPickerField(
        {.label = kTimeLabel, .text = time, .maxMinutes = kTimeMaxMinutes, .info = kTimeInfo});
    m_time->setObjectName(QStringLiteral("prompt-time"));
    column->addWidget(m_time);
    addZoomedSpacing(column, kFieldGap);

    auto *repeatRow = new QWidget;
    auto *repeatLine = new QHBoxLayout(repeatRow);
    repeatLine->setContentsMargins(0, 0, 0, 0);
    auto *repeatLabel = new StyledText(QStringLiteral("Repeat"));
    repeatLabel->followStyle(&AppTextStyles::control);
    repeatLine->addWidget(repeatLabel, 1);
    m_repeatSwitch = new SettingsSwitch(m_repeat);
    m_repeatSwitch->setObjectName(QStringLiteral("prompt-repeat"));
    m_repeatSwitch->setAccessibleName(QStringLiteral("Repeat"));
    // The switch only reports the request; `setRepeat()` then moves the switch, the flag and the
    // fields together.
    connect(m_repeatSwitch, &SettingsSwitch::toggleRequested, this, &CustomPromptDialog::setRepeat);
    repeatLine->addWidget(m_repeatSwitch, 0, Qt::AlignVCenter);
    column->addWidget(repeatRow);

    // The gap above the two fields sits inside this container, so hiding it removes the space as
    // well.
    m_repeatRow = new QWidget;
    m_repeatRow->setObjectName(QStringLiteral("prompt-repeat-fields"));
    auto *repeatColumn = new QVBoxLayout(m_repeatRow);
    repeatColumn->setContentsMargins(0, 0, 0, 0);
    repeatColumn->setSpacing(0);
    addZoomedSpacing(repeatColumn, kSmallGap);
    auto *pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(0);
    m_interval = new MmssPickerField(
        {.label = QStringLiteral("Every"), .text = interval, .maxMinutes = kIntervalMaxMinutes});
    m_interval->setObjectName(QStringLiteral("prompt-every"));
    m_until =
        new MmssPickerField({.label = QStringLiteral("Until"), .text = until, .maxMinutes = kTimeMaxMinutes});
    m_until->setObjectName(QStringLiteral("prompt-until"));
    pair->addWidget(m_interval, 1, Qt::AlignBottom);
    addZoomedSpacing(pair, kFieldGap);
    pair->addWidget(m_until, 1, Qt::AlignBottom);
    repeatColumn->addLayout(pair);
    column->addWidget(m_repeatRow);
    m_repeatRow->setVisible(m_repeat);

    addZoomedSpacing(column, kFieldGap);
    // The selector reports each change into `m_roles`, which is what `_checked()` puts in the
    // record.
    m_roleSelector = new CalloutRoleSelector(m_roles, [this](const QStringList &roles) { m_roles = roles; });
    m_roleSelector->setObjectName(QStringLiteral("prompt-roles"));
    column->addWidget(m_roleSelector);

    // Without the capability the toggle is hidden, but the source's value still goes back.
    if (m_inputs.state.supports(QStringLiteral("chime"))) {
        addZoomedSpacing(column, kFieldGap);
        m_chimeToggle = new CalloutDeliveryToggle(CalloutDeliveryToggle::kChimeTitle,
                                                  CalloutDeliveryToggle::kChimeSubtitle, m_chime,
                                                  [this](bool value) { m_chime = value; });
        m_chimeToggle->setObjectName(QStringLiteral("prompt-chime"));
        column->addWidget(m_chimeToggle);
    }
    if (m_inputs.state.supports(QStringLiteral("quiet_gate"))) {
        addZoomedSpacing(column, kSmallGap);
        m_quietToggle = new CalloutDeliveryToggle(CalloutDeliveryToggle::kQuietTitle,
                                                  CalloutDeliveryToggle::kQuietSubtitle, m_quietGate,
                                                  [this](bool value) { m_quietGate = value; });
        m_quietToggle->setObjectName(QStringLiteral("prompt-quiet"));
        column->addWidget(m_quietToggle);
    }

    // Holds the gap and the text together, so no blank space remains while there is no error.
    m_errorBox = new QWidget;
    m_errorBox->setObjectName(QStringLiteral("prompt-error-box"));
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(0);
    addZoomedSpacing(errorColumn, kSmallGap);
    m_errorText = new StyledText;
    m_errorText->setObjectName(QStringLiteral("prompt-error"));
    m_errorText->followStyle([] { return AppTextStyles::small().withColor(calloutScreenStyle().formError); });
    m_shake = new Shake(m_errorText);
    errorColumn->addWidget(m_shake);
    column->addWidget(m_errorBox);
    // With no error yet, this first call hides the box and sets the shake trigger to 0.
    showError();
}

QString CustomPromptDialog::text() const
{
    return m_message->text();
}

QString CustomPromptDialog::timeText() const
{
    return m_time->text();
}

QString CustomPromptDialog::intervalText() const
{
    return m_interval->text();
}

QString CustomPromptDialog::untilText() const
{
    return m_until->text();
}

// Leaves the interval and end texts alone, so they come back if Repeat is turned off and on again.
// While it is off, `_checked()` ignores them.
void CustomPromptDialog::setRepeat(bool repeat)
{
    m_repeat = repeat;
    m_repeatSwitch->setOn(repeat);
    m_repeatRow->setVisible(repeat);
}

// The counter rises on each failure, so the shake gets a new trigger value even when the same
// message is shown twice in a row.
void CustomPromptDialog::_fail(const QString &message)
{
    m_error = message;
    ++m_shakeCount;
    showError();
}

void CustomPromptDialog::showError()
{
    m_errorText->setText(m_error.value_or(QString()));
    m_errorBox->setVisible(m_error.has_value());
    m_shake->setTrigger(m_shakeCount);
}

// An empty return means the reason is already on screen: a message error on its own field, the
// others in the shared box through `_fail()`. Checking stops at the first failure.
std::optional<CustomPromptResult> CustomPromptDialog::_checked()
{
    // Trimmed before validation, so a message of spaces is judged as an empty one, and the record
    // carries the trimmed text.
    const QString message = text().trimmed();
    m_textError = validateCalloutText(message);
    // Called without an error as well, which replaces one left from an earlier attempt.
    m_message->setError(m_textError);
    if (m_textError) {
        // Only the message's own error shows until it is right.
        m_error.reset();
        showError();
        return std::nullopt;
    }
    // Both ends are allowed: 0:00 and 90:00 (5400) pass, 90:01 (5401) fails. The test for an
    // unparsed value must come first, since the others dereference it.
    const std::optional<int> start = parseMmss(timeText());
    if (!start || *start < 0 || *start > kMaxStartSeconds) {
        _fail(timeError());
        return std::nullopt;
    }
    // These stay empty when Repeat is off, which is what makes the saved trigger a one-time one,
    // whatever the hidden fields contain.
    std::optional<int> interval;
    std::optional<int> until;
    if (m_repeat) {
        interval = parseMmss(intervalText());
        // The limits are inclusive: 2:00 (120) passes and 1:59 (119) fails.
        if (!interval || *interval < kMinIntervalSeconds || *interval > kMaxIntervalSeconds) {
            _fail(intervalError());
            return std::nullopt;
        }
        until = parseMmss(untilText());
        // The end must be strictly later than the start. A start of 40:00 with the default end of
        // 40:00 is refused, because 2400 <= 2400.
        if (!until || *until <= *start) {
            _fail(kRepeatEndError);
            return std::nullopt;
        }
    }
    CalloutTrigger trigger;
    trigger.type = QStringLiteral("time");
    trigger.atTimeSeconds = start;
    trigger.countdown = false;
    trigger.repeatIntervalSeconds = interval;
    trigger.repeatUntilSeconds = until;
    // Filled by position. The first two values are both bools, so swapping them would compile and
    // exchange chime and quiet gate.
    return CustomPromptResult{m_chime, m_quietGate, m_roles, message, trigger};
}

void CustomPromptDialog::_save()
{
    const std::optional<CustomPromptResult> result = _checked();
    if (!result)
        return;
    // Lets the overlap search tell the edited prompt from the others in the state. A template's
    // prompt has no stored counterpart, so it gets no id.
    const std::optional<QString> editedId =
        m_inputs.existing ? std::optional<QString>(m_inputs.existing->id) : std::nullopt;
    // Works on the times the trigger resolves to and on the state handed in when the dialog was
    // opened.
    const QList<CalloutClash> clashes =
        findCalloutClashes(result->roles, resolveCustomFireTimes(result->trigger), editedId, m_inputs.state);
    if (clashes.isEmpty()) {
        closeWith(*result);
        return;
    }
    // The answer arrives later, when this dialog may already be gone, so the callback holds a
    // guarded pointer. It also copies the checked record, because `result` ends with this
    // function.
    QPointer<CustomPromptDialog> self(this);
    showCalloutClashDialog(this, clashes).then([self, record = *result](std::optional<bool> keep) {
        // Anything but "Keep overlap" leaves the dialog as it was.
        if (self && keep == true)
            self->closeWith(record);
    });
}

// Wraps the record in a QVariant, the form in which the dialog route passes answers;
// `showCustomPromptDialog()` unwraps it by the same type.
void CustomPromptDialog::closeWith(const CustomPromptResult &result)
{
    closeDialogOf(this, QVariant::fromValue(result));
}

QFuture<std::optional<CustomPromptResult>> showCustomPromptDialog(QWidget *context,
                                                                  CustomPromptDialogInputs inputs)
{
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(context, new CustomPromptDialog(std::move(inputs)), route)
        .then([](const QVariant &result) {
            // An answer that holds no record, as when the dialog closes without a save, becomes an
            // empty optional.
            if (!result.canConvert<CustomPromptResult>())
                return std::optional<CustomPromptResult>();
            return std::optional<CustomPromptResult>(result.value<CustomPromptResult>());
        });
}

} // namespace kestrevan
