#pragma once

#include <QPointer>
#include <QWidget>

namespace kestrevan {

class CustomButton;

// A place for a button whose label or action changes: the house button's options are fixed, so a
// new look is a new button put in the old one's place.
class ButtonSlot : public QWidget {
    Q_OBJECT

public:
    explicit ButtonSlot(QWidget *parent = nullptr);

    // Takes `button` over and shows it instead of the previous one, which goes.
    template <class Button>
    Button *put(Button *button)
    {
        replace(button);
        return button;
    }
    CustomButton *button() const { return m_button; }

private:
    void replace(CustomButton *button);

    QPointer<CustomButton> m_button;
};

} // namespace kestrevan
