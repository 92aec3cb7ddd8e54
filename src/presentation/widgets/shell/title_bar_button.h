#pragma once

#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/single_child_host.h"
#include "presentation/widgets/shell/title_bar_glyph.h"

#include <QPixmap>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class TitleBarStatusDot;

// The glyph colour of every disabled title-bar button.
QRgb titleBarDisabledIconColor();

struct TitleBarButtonOptions {
    TitleBarGlyph glyph = TitleBarGlyph::back;
    QString tooltip;
    std::function<void()> onPressed{}; // none: disabled
    double width = 40;
    double height = 32;
    double iconSize = 16;
    QRgb color = 0;
    QRgb hoverColor = 0;
    bool lift = true;
    std::optional<QRgb> dotColor{};
    QString key; // object name
};

// The icon button of the title bar: a glyph in a 32-high target, lighter and 1 px higher while
// hovered, a 2 px accent border while it holds keyboard focus, and an optional status dot.
// Clicks, Enter and Space run `onPressed`; without it the button is disabled and inert.
class TitleBarButton final : public PressableWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kLiftDuration{120};
    static constexpr double kLift = -1;
    static constexpr double kFocusBorder = 2;

    explicit TitleBarButton(TitleBarButtonOptions options, QWidget *parent = nullptr);

    const TitleBarButtonOptions &options() const { return m_options; }
    // Takes new options in place (glyph, colours, action and tooltip).
    void setOptions(TitleBarButtonOptions options);

    bool isHovered() const;
    bool showsFocusBorder() const;
    QColor glyphColor() const;
    // Current vertical offset of the glyph, logical pixels (negative: up).
    double liftOffset() const { return m_lift.value(); }
    TitleBarStatusDot *dot() const { return m_dot; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void placeDot();
    QRectF glyphBox() const;

    TitleBarButtonOptions m_options;
    AnimationValue m_lift;
    QPixmap m_picture;
    QColor m_pictureColor;
    double m_pictureRatio = 0;
    TitleBarStatusDot *m_dot = nullptr;
};

// A 6 × 6 dot whose halo pulses twice (600 ms each) when it first shows, then rests.
class TitleBarStatusDot final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{1200};
    static constexpr double kSize = 6;

    struct Halo {
        double scale;
        double opacity;
    };
    // The halo at controller value `v` (0..1).
    static Halo haloAt(double v);

    explicit TitleBarStatusDot(QRgb color, QWidget *parent = nullptr);

    double value() const { return m_controller.value(); }
    bool isStarted() const { return m_started; }
    // Where the dot's own circle lies inside this widget.
    QRectF dotRect() const;
    // The widget is larger than the dot, to hold the halo at its largest.
    static double reach();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
    AnimationValue m_controller;
    bool m_started = false;
};

// Scales its child in from 0.6 to 1.0 over 220 ms the first time it shows; in the background or
// with reduced motion it shows the child at full size at once.
class TitleBarStatusEntrance final : public SingleChildHost {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{220};
    static constexpr double kFrom = 0.6;

    explicit TitleBarStatusEntrance(QWidget *child, QWidget *parent = nullptr);

    double scale() const { return m_scale.value(); }
    bool isStarted() const { return m_started; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AnimationValue m_scale;
    QPixmap m_picture;
    bool m_started = false;
};

} // namespace kestrevan
