#pragma once

#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion/animation_value.h"

#include <functional>

namespace kestrevan {

// The app bar's settings gear: it turns a quarter while hovered and an eighth more while pressed,
// springing into place over 300 ms; under reduced motion it never turns.
class SettingsGearButton : public PressableWidget {
    Q_OBJECT

public:
    static inline const QString kIcon = QStringLiteral(":/assets/icons/Settings.svg");
    static inline const QString kRotationKey = QStringLiteral("appBar.settingsGear.rotation");
    static constexpr double kHoverTurns = 0.25;
    static constexpr double kPressTurns = 0.125;
    static constexpr std::chrono::milliseconds kDuration{300};

    explicit SettingsGearButton(std::function<void()> onPressed, QWidget *parent = nullptr);

    bool hovered() const { return states().has(WidgetState::Hovered); }
    bool pressed() const { return states().has(WidgetState::Pressed); }
    // The turns the gear is heading for, and where it stands now.
    double targetTurns() const;
    double turns() const { return m_turns.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;

private:
    void retarget();

    std::function<void()> m_onPressed;
    AnimationValue m_turns;
};

} // namespace kestrevan
