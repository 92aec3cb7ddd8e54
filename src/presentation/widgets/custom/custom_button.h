#pragma once

#include "core/theme/border_side.h"
#include "core/theme/decoration.h"
#include "core/theme/text_style.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QMarginsF>
#include <QPointer>

#include <functional>
#include <optional>

namespace kestrevan {

struct ButtonStyle;
struct ThemeData;

enum class ButtonVariant { Filled, Outlined, Text, Underlined };
enum class ButtonSize { Small, Medium, Large, ExtraLarge };

QString buttonVariantName(ButtonVariant variant); // "filled", "outlined", "text", "underlined"
QString buttonSizeName(ButtonSize size);          // "small", "medium", "large", "extraLarge"

struct CustomButtonOptions {
    // The label; "" when neither it nor `customContent` is given.
    std::optional<QString> text{};
    // Replaces the label; the button takes it over. It paints in the button's foreground
    // (its palette's text roles) and lets clicks through to the button.
    QWidget *customContent = nullptr;
    // Run on activation; none makes the button disabled.
    std::function<void()> onPressed{};
    // Forces the outlined variant.
    bool isOutlined = false;
    ButtonVariant variant = ButtonVariant::Filled;
    ButtonSize size = ButtonSize::Medium;
    // Fill of filled and text buttons.
    std::optional<QRgb> backgroundColor{};
    // Label and content colour of every variant.
    std::optional<QRgb> textColor{};
    // Outline and glow colour of outlined buttons.
    std::optional<QRgb> borderColor{};
    // Instead of the size's label style.
    std::optional<TextStyle> textStyle{};
    bool isFullWidth = false;
    // Lengths here are at zoom 1; the button draws them at the UI zoom.
    // Fixed width when not full width.
    std::optional<double> width{};
    // Fixed height instead of the size's.
    std::optional<double> height{};
    std::optional<QMarginsF> padding{};
    // Rounded corners of this radius instead of the cut corners.
    std::optional<double> borderRadius{};
    // Forces the rest glow on or off.
    std::optional<bool> glow{};
};

struct PrimaryButtonOptions {
    std::optional<QString> text{};
    QWidget *customContent = nullptr;
    ButtonSize size = ButtonSize::Medium;
    bool isFullWidth = false;
    std::optional<QRgb> textColor{};
};

struct OutlinedButtonOptions {
    std::optional<QString> text{};
    QWidget *customContent = nullptr;
    ButtonSize size = ButtonSize::Medium;
    bool isFullWidth = false;
    std::optional<double> borderRadius{};
};

struct GhostButtonOptions {
    std::optional<QString> text{};
    QWidget *customContent = nullptr;
    ButtonSize size = ButtonSize::Medium;
    bool isFullWidth = false;
};

// Everything a button's options resolve to against its variant's style, in logical pixels at the
// zoom of the moment (the button resolves again when the units change).
struct ButtonLook {
    ButtonVariant variant = ButtonVariant::Filled; // effective
    QRgb fill = 0;
    QRgb foreground = 0;
    std::optional<BorderSide> outline{};
    QRgb glowColor = 0;
    QList<BoxShadow> restGlows{};
    // Rounded corners of this radius; otherwise the cut of the size.
    std::optional<double> cornerRadius{};
    QSizeF cut{};
    TextStyle labelStyle{};
    bool underline = false;
    QRgb underlineColor = 0;
    QMarginsF padding{};

    // The overlay over the fill: foreground at 0.1 pressed, 0.06 hovered, none otherwise.
    std::optional<QRgb> overlay(WidgetStates states) const;
};

// The house button: a pressable with the house shape (cut corners unless a corner radius is
// asked for), the colours of its variant's theme style (`ThemeData::filledButton`,
// `outlinedButton`, `textButton`, `underlinedButton`), a fixed height per size, the style's rest
// glow on filled buttons that keep its fill, and a faded look when disabled (45 % opacity, no
// hover, press, focus or glow, arrow cursor, same layout).
class CustomButton : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kDisabledOpacity = 0.45;

    explicit CustomButton(CustomButtonOptions options, QWidget *parent = nullptr);
    ~CustomButton() override;

    // The light filled call to action.
    static CustomButton *primary(std::function<void()> onPressed, PrimaryButtonOptions options = {},
                                 QWidget *parent = nullptr);
    // A transparent button with a hairline outline.
    static CustomButton *outlined(std::function<void()> onPressed, OutlinedButtonOptions options = {},
                                  QWidget *parent = nullptr);
    // The outlined button without a corner radius.
    static CustomButton *ghost(std::function<void()> onPressed, GhostButtonOptions options = {},
                               QWidget *parent = nullptr);

    // The theme's style of a variant.
    static const ButtonStyle &styleFor(ButtonVariant variant, const ThemeData &theme);
    // The options against the current theme, or against `theme`.
    static ButtonLook resolve(const CustomButtonOptions &options);
    static ButtonLook resolve(const CustomButtonOptions &options, const ThemeData &theme);
    // 36 and 44 pixels at the zoom; 52 and 60 width units.
    static double heightFor(ButtonSize size);
    static QSizeF cutFor(ButtonSize size);
    static TextStyle labelStyleFor(ButtonSize size);

    const CustomButtonOptions &options() const { return m_options; }
    const ButtonLook &look() const { return m_look; }
    QString text() const { return m_options.text.value_or(QString()); }
    QWidget *customContent() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    double paintOpacity() const override;
    void statesChanged(WidgetStates states) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static PressableSurfaceParams surfaceParams(const ButtonLook &look, bool enabled);
    void refreshLook();
    void layoutContent();
    QSize contentSize() const;
    QPainterPath shapePath(const QRectF &rect);

    CustomButtonOptions m_options;
    ButtonLook m_look;
    QPointer<QWidget> m_content;
    CutPathCache m_paths;
};

} // namespace kestrevan
