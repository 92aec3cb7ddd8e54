#pragma once

#include "core/theme/settings_styles.h"

#include <QSlider>

class QWidget;

namespace kestrevan {

// The slider look the settings screen's volume slider wraps around itself: the theme's.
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
