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

struct MainTabOptions {
    QString label{};
    bool isSelected = false;
    std::function<void()> onTap{};
    // The edge the selection fill grows from.
    EdgeDirection fillEdge = EdgeDirection::Left;
    // The tab's place in its bar's relay.
    std::optional<SweepSlot> slot{};
};

// One segment of the main tab bar: the label in capitals on one line (scaled down to fit) over
// the accent fill that grows in from `fillEdge` or travels through with the bar's relay, in a
// 6 × 11 cut outline, with the kit's press, hover and focus feedback. It is one accessible
// button carrying its selected flag.
class MainTab : public PressableWidget, public SettingsButtonNode {
    Q_OBJECT

public:
    static constexpr double kHeight = 40;
    static constexpr double kPaddingHorizontal = 16;
    static constexpr double kGlowBlur = 12;
    static constexpr QSizeF kCut{6, 11};

    explicit MainTab(MainTabOptions options, QWidget *parent = nullptr);
    ~MainTab() override;

    // A new configuration (the bar's rebuild): a change of `isSelected` runs the fill.
    void setOptions(MainTabOptions options);
    const MainTabOptions &options() const { return m_options; }
    bool isSelected() const { return m_options.isSelected; }

    QString displayLabel() const { return m_options.label.toUpper(); }
    // Dark while selected or covered by the travelling fill, else muted.
    QRgb labelColor() const;
    QRgb outlineColor() const;
    // The resting glow: selected, and not while the travelling fill is landing here.
    bool isGlowing() const;
    SweepCue cue() const;
    const SelectSweepFill &fill() const { return *m_fill; }
    // The label's scale so that it fits (1 when it does).
    double labelScale() const;

    bool nodeEnabled() const override { return isEnabled(); }
    std::optional<bool> nodeSelected() const override { return m_options.isSelected; }
    QString nodeLabel() const override { return m_options.label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;

private:
    static TextStyle labelStyle();
    void refreshSurface();

    MainTabOptions m_options;
    SelectSweepFill *m_fill;
    SweepCueBuilder *m_cue;
    mutable CutPathCache m_paths;
};

} // namespace kestrevan
