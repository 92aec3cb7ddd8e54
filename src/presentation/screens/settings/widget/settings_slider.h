#pragma once

#include <QSlider>

class QWidget;

namespace kestrevan {

// The slider look of the settings screens.
struct SettingsSliderTheme {
    QRgb activeTrackColor = 0xFF3D8BFF;
    QRgb thumbColor = 0xFF3D8BFF;
    QRgb inactiveTrackColor = 0xFF0F1725;
    QRgb disabledActiveTrackColor = 0xFF7088A8;
    QRgb disabledThumbColor = 0xFF7088A8;
    QRgb disabledInactiveTrackColor = 0xFF0F1725;
    // The press overlay: transparent, radius 14.
    QRgb overlayColor = 0x00000000;
    double overlayRadius = 14;
    double trackHeight = 4;
    // A round thumb.
    double thumbRadius = 8;
    double thumbElevation = 1;
    double pressedElevation = 6;
    bool showValueIndicator = false;

    friend bool operator==(const SettingsSliderTheme &, const SettingsSliderTheme &) = default;
};

// The slider look the settings screen's volume slider wraps around itself.
SettingsSliderTheme settingsSliderTheme(const QWidget *context = nullptr);

// A horizontal slider painted in a `SettingsSliderTheme`: the track inset by the overlay radius
// at both ends, the active part up to the thumb, a round thumb with a shadow of its elevation.
class ThemedSlider : public QSlider {
    Q_OBJECT

public:
    explicit ThemedSlider(const SettingsSliderTheme &theme = settingsSliderTheme(), QWidget *parent = nullptr);

    const SettingsSliderTheme &theme() const { return m_theme; }
    // Where the thumb's centre lies for the current value.
    QPointF thumbCentre() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double fraction() const;
    int valueAt(double x) const;

    SettingsSliderTheme m_theme;
    bool m_dragging = false;
};

} // namespace kestrevan
