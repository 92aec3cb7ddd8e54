#pragma once

#include "core/theme/component_styles.h"
#include "core/theme/cut_shape_border.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion/select_sweep_direction.h"

#include <functional>

namespace kestrevan {

class SelectSweepFill;

struct PerfChipOptions {
    // Shown in capitals.
    QString label{};
    bool selected = false;
    std::function<void()> onTap{};
    // A quieter label while not selected.
    bool muted = false;
    // At zoom 1; 36 or more gets the 6 × 11 cut, less the 4 × 7 one.
    double height = 36;
    // The edge the selection fill grows from.
    EdgeDirection direction = EdgeDirection::Left;
};

// A selectable chip of the profile and goals screens: a cut outline in the chip fill, the accent
// fill growing in from `direction` when selected, with the selected glow, and the label in
// capitals. One accessible button.
class PerfChip : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kPaddingHorizontal = 16;
    static constexpr double kBorderWidth = 1;

    explicit PerfChip(PerfChipOptions options, QWidget *parent = nullptr);
    ~PerfChip() override;

    void setOptions(PerfChipOptions options);
    const PerfChipOptions &options() const { return m_options; }
    bool isSelected() const { return m_options.selected; }
    QString displayLabel() const { return m_options.label.toUpper(); }
    QSizeF cut() const;
    QRgb labelColor() const;
    const SelectSweepFill &fill() const { return *m_fill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    void refreshSurface();

    ChipStyle m_style;
    PerfChipOptions m_options;
    SelectSweepFill *m_fill;
    mutable CutPathCache m_paths;
};

} // namespace kestrevan
