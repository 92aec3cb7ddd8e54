#pragma once

#include "core/theme/component_styles.h"
#include "presentation/widgets/custom/pressable_widget.h"

namespace kestrevan {

// An on/off switch in the theme's `SwitchStyle`. It shows the value it is given: a click or Enter
// asks for the other value through `toggleRequested`, and the owner decides (after a confirmation,
// say) whether to set it.
class SettingsSwitch : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kWidth = 36;
    static constexpr double kHeight = 20;
    static constexpr double kThumbInset = 4;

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
    void statesChanged(WidgetStates states) override;

private:
    WidgetStates paintStates() const;

    SwitchStyle m_style;
    bool m_on;
};

} // namespace kestrevan
