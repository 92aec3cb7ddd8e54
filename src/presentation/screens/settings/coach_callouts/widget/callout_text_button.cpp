/*
 * Makes the editor's text buttons and lets a dialog button close its own dialog. The closing
 * action is needed before the button exists, so action and closer share a heap slot that `bind`
 * fills later.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"

#include "core/theme/callout_styles.h"
#include "presentation/widgets/custom/custom_dialog.h"

namespace kestrevan {

CustomButton *calloutTextButton(const QString &label, std::function<void()> onPress, bool destructive,
                                ButtonSize size, QWidget *parent)
{
    const CalloutStyle &st = calloutStyle();
    CustomButtonOptions options;
    options.text = label;
    options.onPressed = std::move(onPress);
    options.variant = ButtonVariant::Text;
    options.size = size;
    options.textColor = destructive ? st.textButtonDestructive : st.textButton;
    return new CustomButton(std::move(options), parent);
}

CalloutDialogCloser::CalloutDialogCloser(QVariant result) : m_result(std::move(result)) {}

std::function<void()> CalloutDialogCloser::action() const
{
    // Captures the shared slot, not the closer, which may therefore be a local that is gone by the
    // time of the press. An unbound or deleted button makes the press do nothing.
    return [button = m_button, result = m_result] {
        if (*button)
            closeDialogOf(*button, result);
    };
}

CustomButton *CalloutDialogCloser::bind(CustomButton *button) const
{
    *m_button = button;
    return button;
}

} // namespace kestrevan
