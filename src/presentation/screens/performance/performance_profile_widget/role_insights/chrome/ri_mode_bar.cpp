/*
 * Shows two chips for switching the view mode and reports taps through a callback. The chips are
 * created once in the constructor; build() then refreshes their options from the stored mode and
 * sheet, both at the start and after each setInputs(). A tap does not change the bar itself: the
 * selection moves when the owner calls setInputs() with the new mode.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_mode_bar.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/perf_chip.h"

#include <QHBoxLayout>

namespace kestrevan {

namespace {

// The chips are built in this order, and chip() relies on performance being at index 0.
constexpr std::array<RiViewMode, 2> kRiModes{RiViewMode::performance, RiViewMode::allStats};

} // namespace

RiModeBar::RiModeBar(RiViewMode mode, RiRoleSheet sheet, std::function<void(RiViewMode)> onMode, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_sheet(std::move(sheet)), m_onMode(std::move(onMode))
{
    setObjectName(QStringLiteral("ri-mode-bar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < kRiModes.size(); ++i) {
        auto *chip = new PerfChip({});
        chip->setObjectName(i == 0 ? QStringLiteral("ri-mode-performance") : QStringLiteral("ri-mode-all-stats"));
        row->addWidget(chip);
        m_chips[i] = chip;
    }
    row->addStretch(1);
    UiScale::follow(this, [row] { row->setSpacing(zoomedPx(kGap)); });
    build();
}

QString RiModeBar::chipLabel(RiViewMode mode, const RiRoleSheet &sheet)
{
    return mode == RiViewMode::performance ? QStringLiteral("Performance · %1").arg(sheet.perfStats.size())
                                           : QStringLiteral("All stats · %1").arg(sheet.allStats.size());
}

PerfChip *RiModeBar::chip(RiViewMode mode) const
{
    return m_chips[mode == RiViewMode::performance ? 0 : 1];
}

void RiModeBar::setInputs(RiViewMode mode, RiRoleSheet sheet)
{
    // Compared before m_mode is overwritten, since the old mode is needed. With an unchanged mode,
    // as when just the counts differ, the last direction stays.
    if (mode != m_mode)
        m_forward = static_cast<int>(m_mode) < static_cast<int>(mode);
    m_mode = mode;
    m_sheet = std::move(sheet);
    build();
}

void RiModeBar::build()
{
    for (size_t i = 0; i < kRiModes.size(); ++i) {
        const RiViewMode mode = kRiModes[i];
        const bool selected = mode == m_mode;
        PerfChipOptions options;
        options.label = chipLabel(mode, m_sheet);
        options.selected = selected;
        options.height = kChipHeight;
        // Direction first: the selection change runs the fill from the new edge.
        options.direction = selected == m_forward ? EdgeDirection::Left : EdgeDirection::Right;
        // The mode is captured by value, so the callback stays valid after the loop ends.
        options.onTap = [this, mode] {
            if (m_onMode)
                m_onMode(mode);
        };
        m_chips[i]->setOptions(std::move(options));
    }
}

} // namespace kestrevan
