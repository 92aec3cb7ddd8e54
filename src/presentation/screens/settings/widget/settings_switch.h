#pragma once

#include "presentation/widgets/custom/pressable_widget.h"

namespace kestrevan {

struct SwitchStyle;

// An on/off switch painted from the theme's `SwitchStyle`, 44 × 24 at zoom 1. Activating it
// (click, Enter, Space) only asks for the other position through `toggleRequested`: the owner
// decides and sets the value, so a change that needs a confirmation never shows early.
class SettingsSwitch : public PressableWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 44;
    static constexpr int kHeight = 24;
    static constexpr int kThumbInset = 4;

    explicit SettingsSwitch(bool on = false, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggleRequested(bool on);

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    bool m_on;
};

} // namespace kestrevan
