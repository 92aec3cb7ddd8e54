#pragma once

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

// A selectable chip of the settings screens: a 6 × 11 cut outline filled 0xFF0A111B, with the
// selection fill growing in from `direction` (or travelling through it with the relay), a label in
// capitals that turns dark while the fill is selected or covers its middle, and an accent glow
// while selected (not while a travel is still heading for it). It is one accessible button.
class SettingsChip : public PressableWidget, public SettingsButtonNode {
    Q_OBJECT

public:
    static constexpr QRgb kFill = 0xFF0A111B;
    static constexpr QRgb kAccent = 0xFF3D8BFF;
    static constexpr QRgb kHairline = 0x29FFFFFF;
    static constexpr QRgb kOnFill = 0xFF04101F;
    static constexpr QRgb kLabel = 0xFF8FA6C4;
    static constexpr QRgb kGlowColor = 0x8C3D8BFF;
    static constexpr double kGlowBlur = 12;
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
    // 0xFF04101F when selected or covered by a travelling fill, else 0xFF8FA6C4.
    QRgb labelColor() const;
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

    SettingsChipOptions m_options;
    SelectSweepFill *m_fill;
    SweepCueBuilder *m_cue;
    mutable CutPathCache m_paths;
};

} // namespace kestrevan
