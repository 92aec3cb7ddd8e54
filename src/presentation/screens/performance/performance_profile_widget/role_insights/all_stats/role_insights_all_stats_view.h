#pragma once

#include "data/models/role_insights/role_insights_data.h"
#include "data/models/role_insights/stat_rubrics.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_atoms.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class PerfChip;
class RiWebCore;
class RiWebStage;

struct RiAllStatsOptions {
    QList<RiStat> stats{}; // by category
    QString roleTitle{};
    RiRubrics rubrics{};
    std::optional<QString> hoveredKey{};
    std::optional<QString> pinnedKey{};
    RiHoverRegion::OnHover onHover{};
    std::function<void(const QString &key)> onPin{};
    std::optional<double> graphBudget{};
    // The panel's core; none makes one.
    QPointer<RiWebCore> core{};
};

// The panel's all-stats mode for one role: every stat as a point on the all-stats web and as a
// chip in the side column, grouped by category, over a focus dock that explains the stat in focus
// or sums up the role. The panel owns hover and pin and rebuilds the view on every change.
class RoleInsightsAllStatsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kSideWidth = 448;
    static constexpr int kDockHeight = 380;
    static inline const QString kSummaryEyebrow = QStringLiteral("All signals live");

    explicit RoleInsightsAllStatsView(RiAllStatsOptions options, QWidget *parent = nullptr);

    // The hovered stat's key, else the pinned one's.
    static std::optional<QString> focusKeyOf(const std::optional<QString> &hovered,
                                             const std::optional<QString> &pinned);
    // The categories with at least one stat, in their fixed order.
    static QList<RiCategory> categoriesShown(const QList<RiStat> &stats);

    const RiAllStatsOptions &options() const { return m_options; }
    RiWebStage *stage() const { return m_stage; }
    // The first stat with the focus key, or none.
    std::optional<RiStat> focusedStat() const;

private:
    QWidget *sideColumn() const;
    QWidget *railGroup(RiCategory category) const;
    QWidget *railChip(const RiStat &stat) const;
    QWidget *focusDock() const;
    QWidget *roleSummary() const;

    RiAllStatsOptions m_options;
    RiWebStage *m_stage;
};

} // namespace kestrevan
