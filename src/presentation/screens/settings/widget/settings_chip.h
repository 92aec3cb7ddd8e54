#pragma once

#include "core/theme/component_styles.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/text_style.h"
#include "presentation/screens/settings/widget/settings_accessibility.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion/select_sweep.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <functional>
#include <optional>

namespace kestrevan {

struct SettingsChipOptions {
    // Shown in capitals.
    QString label{};
    bool selected = false;
    std::function<void()> onTap{};
    // The accessible name; the label when none.
    std::optional<QString> semanticLabel{};
    // One line that never wraps, scaled down to fit and centred.
    bool fit = false;
    // Paints an icon in front of the label, in the label's colour, into a box of `iconSize`.
    std::function<void(QPainter &painter, const QRectF &box, QRgb color)> iconBuilder{};
    QSizeF iconSize{16, 16};
    // Whether a selected chip glows.
    bool glow = false;
    // The edge the selection fill grows from.
    EdgeDirection direction = EdgeDirection::Left;
    // The chip's place in its control's relay.
    std::optional<SweepSlot> slot{};
};

// A selectable chip of the settings screens in the theme's `ChipStyle`: a 6 × 11 cut outline in
// the chip fill, with the selected fill growing in from `direction` (or travelling through it with
// the relay), a label in capitals that takes the selected label colour while the fill is selected
// or covers its middle, and the style's selected glow while selected (not while a travel is still
// heading for it). It is one accessible button.
class SettingsChip : public PressableWidget, public SettingsButtonNode {
    Q_OBJECT

public:
    static constexpr double kPaddingHorizontal = 14;
    static constexpr double kPaddingVertical = 10;
    static constexpr double kIconGap = 8;
    static constexpr double kBorderWidth = 1;

    explicit SettingsChip(SettingsChipOptions options, QWidget *parent = nullptr);
    ~SettingsChip() override;

    // A new configuration (a host's rebuild): a change of `selected` runs the fill.
    void setOptions(SettingsChipOptions options);
    const SettingsChipOptions &options() const { return m_options; }
    void setSelected(bool selected);
    bool isSelected() const { return m_options.selected; }

    QString displayLabel() const { return m_options.label.toUpper(); }
    // The selected label colour when selected or covered by a travelling fill, else the plain one.
    QRgb labelColor() const;
    const ChipStyle &style() const { return m_style; }
    bool isGlowing() const;
    SweepCue cue() const;
    const SelectSweepFill &fill() const { return *m_fill; }
    // The label's scale with `fit` on (1 when it fits).
    double labelScale() const;

    bool nodeEnabled() const override { return true; }
    std::optional<bool> nodeSelected() const override { return m_options.selected; }
    QString nodeLabel() const override { return m_options.semanticLabel.value_or(m_options.label); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !m_options.fit; }
    int heightForWidth(int width) const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    static TextStyle labelStyle();
    QSizeF labelNaturalSize() const;
    double iconExtent() const;
    void refreshSurface();

    ChipStyle m_style;
    SettingsChipOptions m_options;
    SelectSweepFill *m_fill;
    SweepCueBuilder *m_cue;
    mutable CutPathCache m_paths;
};

} // namespace kestrevan
