#pragma once

#include "core/theme/color_tokens.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <functional>

namespace kestrevan {

struct PressableTapOptions {
    // Run on click and on keyboard activation.
    std::function<void()> onTap{};
    // Paints the content for the current states; called on every repaint, so content restyles
    // itself for hover, press and focus.
    std::function<void(QPainter &, const QRectF &, WidgetStates)> builder{};
    QRgb glowColor = tokens::hoverGlow;
    // Callers pass cut shapes of 6 × 11 or 4 × 7.
    std::optional<CutShapeBorder> shape{};
    QList<BoxShadow> restGlows{};
    double hoverLift = 0;
    // The content's natural size.
    QSize contentSize{0, 0};
};

// A complete tap target for custom content: focusable, hoverable, pressable, activated by click,
// Enter or Space, with the pressable feedback around it. Its surface is always enabled and has
// square corners when no shape is given.
class PressableTap : public PressableWidget {
    Q_OBJECT

public:
    explicit PressableTap(PressableTapOptions options, QWidget *parent = nullptr);

    // New parameters; the target is marked not disabled again.
    void setOptions(PressableTapOptions options);
    const PressableTapOptions &options() const { return m_options; }

    QSize sizeHint() const override { return m_options.contentSize; }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;

private:
    static PressableSurfaceParams surfaceParams(const PressableTapOptions &options);

    PressableTapOptions m_options;
};

} // namespace kestrevan
