#pragma once

#include "core/theme/decoration.h"
#include "core/theme/text_style.h"
#include "core/theme/theme_extensions.h"

#include <QWidget>

#include <optional>

namespace kestrevan {

struct CustomBadgeOptions {
    // The label.
    QString text{};
    // Default style of the label; without a colour it takes the widget's text colour.
    TextStyle textStyle{};
    double paddingVertical = 0;
    double paddingHorizontal = 0;
    QRgb borderColor = 0;
    // None: the badge theme's.
    std::optional<double> borderWidth{};
    std::optional<double> borderRadius{};
    // Fill when there is no gradient.
    std::optional<QRgb> backgroundColor{};
    std::optional<LinearGradientSpec> gradient{};
};

// A small label with a border and a fill or gradient, as large as its content. The fill is the
// given gradient, else the given colour, else the badge theme's gradient; the label is centred
// and moved 1 px down so capitals look centred. Lengths (the options', the theme's) are at zoom 1
// and drawn at the UI zoom; the text style is the caller's.
class CustomBadge : public QWidget {
    Q_OBJECT

public:
    // Optical centring of capital letters.
    static constexpr double kLabelDrop = 1.0;

    explicit CustomBadge(CustomBadgeOptions options, QWidget *parent = nullptr);

    // What fills the badge: exactly one of the two is set.
    struct Fill {
        std::optional<LinearGradientSpec> gradient{};
        std::optional<QRgb> color;
    };
    static Fill resolveFill(const CustomBadgeOptions &options, const AppBadgeTheme &theme);

    const CustomBadgeOptions &options() const { return m_options; }
    const Fill &fill() const { return m_fill; }
    double borderWidth() const { return m_borderWidth; }
    double borderRadius() const { return m_borderRadius; }
    // Where the label is drawn.
    QRectF labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CustomBadgeOptions m_options;
    Fill m_fill;
    double m_borderWidth;
    double m_borderRadius;
};

} // namespace kestrevan
