#pragma once

#include "core/theme/palette.h"
#include "presentation/widgets/motion/animation_value.h"

#include <QWidget>

#include <functional>

namespace kestrevan {

// The app bar's settings gear: it turns a quarter while hovered and an eighth more while pressed,
// springing into place over 300 ms; under reduced motion it never turns.
class SettingsGearButton : public QWidget {
    Q_OBJECT

public:
    static inline const QString kIcon = QStringLiteral(":/assets/icons/Settings.svg");
    static inline const QString kRotationKey = QStringLiteral("appBar.settingsGear.rotation");
    static constexpr QRgb kTint = palette::textPrimary;
    static constexpr double kHoverTurns = 0.25;
    static constexpr double kPressTurns = 0.125;
    static constexpr std::chrono::milliseconds kDuration{300};

    explicit SettingsGearButton(std::function<void()> onPressed, QWidget *parent = nullptr);

    bool hovered() const { return m_hovered; }
    bool pressed() const { return m_pressed; }
    // The turns the gear is heading for, and where it stands now.
    double targetTurns() const;
    double turns() const { return m_turns.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void retarget();

    std::function<void()> m_onPressed;
    bool m_hovered = false;
    bool m_pressed = false;
    AnimationValue m_turns;
};

} // namespace kestrevan
