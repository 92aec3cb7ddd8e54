#pragma once

#include "core/theme/decoration.h"
#include "core/theme/theme_extensions.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

struct CustomContainerOptions {
    // A fixed size; either one makes every layer fill the box.
    std::optional<double> width{};
    std::optional<double> height{};
    // Where the content sits inside the padding, box-relative ((−1, −1) top-left … (1, 1)).
    std::optional<QPointF> alignment{};
    std::optional<double> paddingVertical{};
    std::optional<double> paddingHorizontal{};
    // No fill colour.
    bool isTransparent = false;
    std::optional<QRgb> backgroundColor{};
    // The theme's gradient over the fill.
    bool showGradient = false;
    std::optional<double> borderRadius{};
    // A border of the theme's width in this colour, above the content.
    std::optional<QRgb> borderColor{};
    // Frosted glass: a blur of what lies behind, no fill, the glass gradient.
    bool isGlass = false;
    bool hasInnerShadow = false;
};

// What a container's options resolve to against its theme.
struct ContainerLayers {
    double glassBlurSigma = 0;
    double radius = 0;
    std::optional<QRgb> fill{};
    std::optional<LinearGradientSpec> gradient{};
    QList<BoxShadow> innerShadows{};
    std::optional<QRgb> borderColor{};
    double borderWidth = 1;
    QPointF alignment{};
    double paddingHorizontal = 0;
    double paddingVertical = 0;

    // Every length times `zoom`.
    ContainerLayers scaled(double zoom) const;
};

// The standard panel: a rounded box that stacks, back to front, an optional frosted-glass blur,
// a fill, a gradient, an inset shadow, the padded and aligned content, and an optional hairline
// border that does not take clicks. Its defaults come from the theme's `CustomContainerTheme`.
//
// The content is a child widget at its natural size (or stretched along an axis where its size
// policy expands), placed by the alignment. Without a fixed width or height the panel is as large
// as its padded content. The options' and the theme's lengths are at zoom 1; `layers()` holds them at
// the UI zoom, resolved again when the units change.
class CustomContainer : public QWidget {
    Q_OBJECT

public:
    explicit CustomContainer(QWidget *content, CustomContainerOptions options = {},
                             QWidget *parent = nullptr);
    ~CustomContainer() override;

    // The layers at zoom 1.
    static ContainerLayers resolve(const CustomContainerOptions &options, const CustomContainerTheme &theme);

    QWidget *content() const { return m_content; }
    const CustomContainerOptions &options() const { return m_options; }
    const ContainerLayers &layers() const { return m_layers; }

    // The glass blur caches what lies behind; call this when that changed without the panel
    // moving (the panel itself notices its own moves and resizes).
    void invalidateBackdrop();
    bool hasBackdrop() const { return !m_backdrop.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutContent();
    void applyZoom();
    QRectF contentBox() const;
    void scheduleBackdrop();
    void captureBackdrop();
    void paintInnerShadows(QPainter &painter, const QRectF &box) const;

    QPointer<QWidget> m_content;
    QWidget *m_border = nullptr;
    ContainerLayers m_design;
    CustomContainerOptions m_options;
    ContainerLayers m_layers;
    QImage m_backdrop;
    bool m_backdropPending = false;
};

} // namespace kestrevan
