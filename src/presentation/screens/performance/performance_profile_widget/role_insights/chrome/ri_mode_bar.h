#pragma once

#include "data/models/role_insights/role_insights_data.h"

#include <QWidget>

#include <array>
#include <functional>

namespace kestrevan {

class PerfChip;

// The two view modes as 40-px skin chips, 8 px apart, each with its stat count. The selection
// fill grows from the side the last mode change came from.
class RiModeBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double kChipHeight = 40;
    static constexpr double kGap = 8;

    RiModeBar(RiViewMode mode, RiRoleSheet sheet, std::function<void(RiViewMode)> onMode, QWidget *parent = nullptr);

    // A rebuild: a different mode sets `forward` to whether its index is higher.
    void setInputs(RiViewMode mode, RiRoleSheet sheet);

    RiViewMode mode() const { return m_mode; }
    // Whether the last mode change went to a higher mode; true at first.
    bool forward() const { return m_forward; }
    PerfChip *chip(RiViewMode mode) const;

    // "Performance · 9", "All stats · 31".
    static QString chipLabel(RiViewMode mode, const RiRoleSheet &sheet);

private:
    void build();

    RiViewMode m_mode;
    RiRoleSheet m_sheet;
    std::function<void(RiViewMode)> m_onMode;
    bool m_forward = true;
    std::array<PerfChip *, 2> m_chips{};
};

} // namespace kestrevan
