#pragma once

#include "presentation/widgets/custom/custom_button.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

namespace kestrevan {

// The editor's plain text button: the text variant of the house button, its label in the
// editor's text-button colour, or in the danger colour when `destructive`.
CustomButton *calloutTextButton(const QString &label, std::function<void()> onPress, bool destructive = false,
                                ButtonSize size = ButtonSize::Small, QWidget *parent = nullptr);

// The action of a dialog's button that closes the dialog showing that button with `result`: pass
// `action()` to the button, then `bind` the button once it exists.
class CalloutDialogCloser {
public:
    explicit CalloutDialogCloser(QVariant result = QVariant());

    std::function<void()> action() const;
    CustomButton *bind(CustomButton *button) const;

private:
    std::shared_ptr<QPointer<QWidget>> m_button = std::make_shared<QPointer<QWidget>>();
    QVariant m_result;
};

} // namespace kestrevan
