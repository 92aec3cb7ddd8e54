/*
 * Builds the dialogs through which a built-in rule is edited and hands each answer back as a
 * future. Buttons close their dialog with a QVariant, and a continuation turns that into a typed
 * optional: an invalid variant, as from Cancel, becomes an empty optional, so callers can tell "no
 * answer" from a value. The time picker already returns such a future and is passed through.
 * Nothing here changes a rule; applying the answer is up to the caller.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_edit_dialogs.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_wheel_picker.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QVBoxLayout>

#include <memory>

namespace kestrevan {

namespace {

constexpr int kRewordIntroGap = 8;

// Shared by the dialogs built here, so they get the same barrier colour. The result is untyped;
// each caller converts it to what its own buttons close with.
QFuture<QVariant> openBuiltinDialog(QWidget *context, SettingsDialog *dialog)
{
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(context, dialog, route);
}

// The closer carries no value, so cancelling yields an invalid result. Its action goes into the
// button first and the button is bound to it afterwards, as the button does not exist when the
// action is made.
CustomButton *builtinCancelButton()
{
    const CalloutDialogCloser closer;
    CustomButton *cancel = closer.bind(calloutTextButton(QStringLiteral("Cancel"), closer.action(), false,
                                                         ButtonSize::Medium));
    cancel->setObjectName(QStringLiteral("callout-dialog-cancel"));
    return cancel;
}

// The dialog's width for content `contentWidth` wide.
double builtinDialogWidth(double contentWidth)
{
    // Padding is added on the left and the right: content 300 wide with a padding of 20 would need
    // 340.
    return contentWidth + 2 * SettingsDialog::kPadding;
}

} // namespace

// Carries what the first constructor builds over to the second. The base class needs finished
// options before any member of the dialog exists, so the widget pointers have to travel alongside
// them.
struct RewordDialog::Parts {
    SettingsDialogOptions options;
    SettingsField *field;
    CalloutPreviewButton *preview;
    std::shared_ptr<QPointer<RewordDialog>> self;
};

// The lambda runs before the base class is constructed, so it must not use this. Callbacks that
// need the dialog get a shared, still empty pointer instead, which the private constructor fills
// in.
RewordDialog::RewordDialog(const CatalogRule &rule, const QString &current, CalloutPreviewCall preview,
                           QWidget *parent)
    : RewordDialog(
          [&] {
              auto self = std::make_shared<QPointer<RewordDialog>>();
              auto *content = new QWidget;
              auto *column = new QVBoxLayout(content);
              column->setContentsMargins(0, 0, 0, 0);
              column->setSpacing(0);
              auto *intro = new StyledText(kIntro);
              intro->followStyle(&AppTextStyles::body);
              column->addWidget(intro);
              addZoomedSpacing(column, kRewordIntroGap);
              // Created before the field because the field's callback captures it, though it is
              // placed below the field. Each change of the text is passed on, so the preview
              // speaks the words as typed, before they are saved.
              auto *previewButton = new CalloutPreviewButton(current, std::move(preview));
              previewButton->setObjectName(QStringLiteral("callout-reword-preview"));
              auto *field = new SettingsField({.label = QStringLiteral("WORDS"),
                                               .text = current,
                                               .onChanged = [previewButton](const QString &text) {
                                                   previewButton->setText(text);
                                               },
                                               .maxLines = 2,
                                               .maxLength = kMaxLength,
                                               .autofocus = true});
              field->setObjectName(QStringLiteral("callout-reword-field"));
              column->addWidget(field);
              column->addWidget(previewButton, 0, Qt::AlignRight);

              CustomButton *cancel = builtinCancelButton();
              // Closes with the rule's own text as the answer, bypassing the field and the check
              // in save(). The caller receives it like typed text and has to compare it with the
              // rule to recognise a return to the default.
              const CalloutDialogCloser defaultCloser(rule.text);
              CustomButton *useDefault = defaultCloser.bind(CustomButton::outlined(
                  defaultCloser.action(), {.text = QStringLiteral("Use default"), .size = ButtonSize::Medium}));
              useDefault->setObjectName(QStringLiteral("callout-reword-default"));
              CustomButton *save = CustomButton::primary(
                  [self] {
                      // Empty until construction has finished and again once the dialog is
                      // destroyed; a press then does nothing.
                      if (*self)
                          (*self)->save();
                  },
                  {.text = QStringLiteral("Save")});
              save->setObjectName(QStringLiteral("callout-reword-save"));

              SettingsDialogOptions options;
              options.title = QStringLiteral("Reword \u201C") + humanizeRuleId(rule.id) + QStringLiteral("\u201D");
              options.content = content;
              options.actions = {cancel, settingsDialogGap(), useDefault, settingsDialogGap(), save};
              options.width = builtinDialogWidth(kContentWidth);
              return Parts{options, field, previewButton, self};
          }(),
          parent)
{
}

// Completes the dialog begun above. Filling the shared pointer is what brings the Save button to
// life, so it must not be dropped.
RewordDialog::RewordDialog(Parts parts, QWidget *parent)
    : SettingsDialog(parts.options, parent), m_field(parts.field), m_preview(parts.preview)
{
    setObjectName(QStringLiteral("callout-reword-dialog"));
    *parts.self = this;
}

// Surrounding spaces are removed before the check, so the text that is validated is exactly the
// text that is returned.
void RewordDialog::save()
{
    const QString text = m_field->text().trimmed();
    if (const std::optional<QString> problem = validateCalloutText(text)) {
        // The dialog stays open with the problem shown at the field, and the typed words are kept
        // for correction.
        m_field->setError(problem);
        return;
    }
    closeDialogOf(this, text);
}

// The context widget is what each dialog is opened from, so it has to outlive the calls made
// through this object.
BuiltinEditDialogWidgets::BuiltinEditDialogWidgets(QWidget *context, CalloutPreviewCall preview)
    : m_context(context), m_preview(std::move(preview))
{
}

QFuture<std::optional<int>> BuiltinEditDialogWidgets::pickTime(const QString &title, int seconds, int maxMinutes)
{
    return showMmssWheelPicker(m_context, seconds, title, maxMinutes);
}

// Gives the entered number, or nothing when the user cancels or the entry does not parse. The rule
// supplies the title and the default shown as a hint, while the field starts from the current
// value.
QFuture<std::optional<int>> BuiltinEditDialogWidgets::askThreshold(const CatalogRule &rule, int current)
{
    auto *field = new SettingsField({.label = QStringLiteral("THRESHOLD"),
                                     .text = QString::number(current),
                                     .helper = QStringLiteral("Default ") +
                                               QString::number(rule.trigger.value.value_or(0)),
                                     .keyboardType = Qt::ImhDigitsOnly,
                                     .autofocus = true,
                                     .mono = true});
    field->setObjectName(QStringLiteral("callout-threshold-field"));
    auto *content = new QWidget;
    content->setFixedWidth(zoomedPx(kThresholdWidth));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(field);

    QPointer<SettingsField> typed(field);
    // The button's callback needs the button itself to find the dialog to close, but is written
    // before the button exists. The shared holder is filled right after creation. It holds a
    // QPointer, so the callback does not own the button that owns it.
    auto apply = std::make_shared<QPointer<CustomButton>>();
    CustomButton *applyButton = CustomButton::primary(
        [typed, apply] {
            if (!typed || !*apply)
                return;
            // Not an integer: the dialog closes without a value.
            const std::optional<int> value = BuiltinCalloutEdits::parseThreshold(typed->text());
            // An entry of 12 closes with 12. An entry that does not parse closes with an invalid
            // variant, which the continuation below treats just like Cancel.
            closeDialogOf(*apply, value ? QVariant(*value) : QVariant());
        },
        {.text = QStringLiteral("Apply")});
    *apply = applyButton;
    applyButton->setObjectName(QStringLiteral("callout-threshold-apply"));

    SettingsDialogOptions options;
    options.title = humanizeRuleId(rule.id);
    options.content = content;
    options.actions = {builtinCancelButton(), settingsDialogGap(), applyButton};
    options.width = builtinDialogWidth(kThresholdWidth);
    auto *dialog = new SettingsDialog(options);
    dialog->setObjectName(QStringLiteral("callout-threshold-dialog"));
    return openBuiltinDialog(m_context, dialog).then([](const QVariant &result) -> std::optional<int> {
        // Validity is tested, not the number, so a threshold of 0 still counts as an answer.
        return result.isValid() ? std::optional<int>(result.toInt()) : std::nullopt;
    });
}

// An empty optional means cancelled. Otherwise the text is either the checked entry or the rule's
// default.
QFuture<std::optional<QString>> BuiltinEditDialogWidgets::reword(const CatalogRule &rule, const QString &current)
{
    return openBuiltinDialog(m_context, new RewordDialog(rule, current, m_preview))
        .then([](const QVariant &result) -> std::optional<QString> {
            return result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt;
        });
}

// Asks whether an edit to a rule for every role should apply to the given role alone. The action
// opens the title: "Mute" would give "Mute for which roles?".
QFuture<std::optional<CalloutScope>> BuiltinEditDialogWidgets::chooseScope(const QString &action,
                                                                           const QString &ruleName,
                                                                           const QString &roleLabel)
{
    // The strings "all" and "this" are the link between the buttons and the continuation at the
    // end; changing one on a single side would turn that choice into a cancel.
    const CalloutDialogCloser allCloser(QStringLiteral("all"));
    CustomButton *all = allCloser.bind(
        CustomButton::outlined(allCloser.action(), {.text = QStringLiteral("All roles"), .size = ButtonSize::Medium}));
    all->setObjectName(QStringLiteral("callout-scope-all"));
    const CalloutDialogCloser thisCloser(QStringLiteral("this"));
    CustomButton *onlyThis =
        thisCloser.bind(CustomButton::primary(thisCloser.action(), {.text = roleLabel + QStringLiteral(" only")}));
    onlyThis->setObjectName(QStringLiteral("callout-scope-this"));

    SettingsDialogOptions options;
    options.title = action + QStringLiteral(" for which roles?");
    options.body = QStringLiteral("\u201C") + ruleName + QStringLiteral("\u201D plays for every role. Apply this to ") +
                   roleLabel + QStringLiteral(" only, or to all roles?");
    options.actions = {builtinCancelButton(), settingsDialogGap(), all, settingsDialogGap(), onlyThis};
    auto *dialog = new SettingsDialog(options);
    dialog->setObjectName(QStringLiteral("callout-scope-dialog"));
    return openBuiltinDialog(m_context, dialog).then([](const QVariant &result) -> std::optional<CalloutScope> {
        const QString answer = result.toString();
        if (answer == QLatin1String("this"))
            return CalloutScope::ThisRole;
        if (answer == QLatin1String("all"))
            return CalloutScope::AllRoles;
        // Cancel arrives as an invalid variant, whose string is empty and matches neither answer.
        return std::nullopt;
    });
}

} // namespace kestrevan
