#pragma once

#include "core/theme/component_styles.h"
#include "core/theme/cut_shape_border.h"
#include "presentation/screens/settings/widget/settings_accessibility.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion/select_sweep_direction.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace kestrevan {

class SelectSweepFill;

struct PerfChipOptions {
    // Shown in capitals.
    QString label{};
    bool selected = false;
    std::function<void()> onTap{};
    // A quieter label while not lit.
    bool muted = false;
    // At zoom 1; 36 or more gets the 6 × 11 cut, less the 4 × 7 one.
    double height = 36;
    // A view after the label, 6 px on; the chip takes it as its child.
    QPointer<QWidget> trailing{};
    // The edge the selection fill grows from.
    EdgeDirection direction = EdgeDirection::Left;
    // The chip's place in its control's relay.
    std::optional<SweepSlot> sweepSlot{};
    // A 2 px bar in this colour before the label.
    std::optional<QRgb> verdictColor{};
};

// A selectable chip of the profile and goals screens: a cut outline in the chip fill, the accent
// fill growing in from `direction` (or travelling through it with the relay) when selected, the
// selected glow (not while a travel is still heading for it), and a row of the optional verdict
// bar, the label in capitals and the optional trailing view. The label is dark while the fill is
// selected or covers its middle. One accessible button with a selected state.
class PerfChip : public PressableWidget, public SettingsButtonNode {
    Q_OBJECT

public:
    static constexpr double kPaddingHorizontal = 12;
    static constexpr double kVerdictBarWidth = 2;
    static constexpr double kVerdictBarInset = 6;
    static constexpr double kVerdictGap = 8;
    static constexpr double kTrailingGap = 6;
    static constexpr double kBorderWidth = 1;

    explicit PerfChip(PerfChipOptions options, QWidget *parent = nullptr);
    ~PerfChip() override;

    // A new configuration (a host's rebuild): a change of `selected` runs the fill.
    void setOptions(PerfChipOptions options);
    const PerfChipOptions &options() const { return m_options; }
    bool isSelected() const { return m_options.selected; }
    QString displayLabel() const { return m_options.label.toUpper(); }
    QSizeF cut() const;
    SweepCue cue() const;
    // Selected, or covered by a travelling fill.
    bool isLit() const;
    bool isGlowing() const;
    QRgb borderColor(WidgetStates interaction = {}) const;
    QRgb labelColor(WidgetStates interaction = {}) const;
    std::optional<QRgb> verdictBarColor() const;
    const SelectSweepFill &fill() const { return *m_fill; }

    bool nodeEnabled() const override { return true; }
    std::optional<bool> nodeSelected() const override { return m_options.selected; }
    QString nodeLabel() const override { return m_options.label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize trailingSize() const;
    double rowWidth() const;
    double rowStart() const;
    QRectF verdictBarRect() const;
    void adoptTrailing();
    void placeParts();
    void refreshSurface();

    ChipStyle m_style;
    PerfChipOptions m_options;
    SelectSweepFill *m_fill;
    SweepCueBuilder *m_cue;
    // Keys for the tour and tests over what the chip paints itself.
    QWidget *m_bodyKey;
    QWidget *m_verdictKey;
    mutable CutPathCache m_paths;
};

} // namespace kestrevan
