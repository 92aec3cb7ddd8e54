/*
 * Turns the available width and a height budget into the wheel's side, the side column's width and
 * the gaps around them. The budget comes from the caller, else from the surrounding scroll
 * viewport, else from the window. The calculation itself takes the zoom and the legend measurement
 * as arguments, and a wrapper supplies the live ones.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_web_stage_layout.h"

#include "core/theme/ui_scale.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_web_legend.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kestrevan {

double _labelScaleFor(double radar)
{
    // A wheel of 500 gives 13 / 12 ≈ 1.08; one of 330 would give 0.715 and is raised to 0.85.
    return std::clamp(radar * 0.026 / 12, 0.85, 1.7);
}

std::optional<double> riViewportHeight(const QWidget *context)
{
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
        // Only a view inside the area's viewport scrolls with it, not its scroll bars.
        if (!area || widget != area->viewport())
            continue;
        const QWidget *viewport = area->viewport();
        if (!viewport->testAttribute(Qt::WA_Resized) || viewport->height() <= 0)
            return std::nullopt;
        return viewport->height();
    }
    return std::nullopt;
}

double _graphBudgetOf(const QWidget *context, std::optional<double> budget)
{
    if (budget && std::isfinite(*budget) && *budget > 0)
        return *budget;
    const double reserve = zoomed(RiWebStageMetrics::kBudgetReserve);
    if (const std::optional<double> viewport = riViewportHeight(context))
        return *viewport - reserve;
    const QWidget *window = context ? context->window() : nullptr;
    return (window ? window->height() : 0) - reserve;
}

RiWebStageLayout riWebStageLayoutFor(double budget, double maxWidth, double sideWidth, double zoom,
                                     const std::function<double(double)> &legendHeight)
{
    using M = RiWebStageMetrics;
    const double minRadar = M::kMinRadar * zoom;
    const double maxRadar = M::kMaxRadar * zoom;
    const double minGraph = M::kMinGraph * zoom;
    const double gap = M::kColumnGap * zoom;
    const QMarginsF pad = M::kFramePad * zoom;

    const double inner = maxWidth - pad.left() - pad.right();
    const double d0 = std::max(minRadar, inner - sideWidth * zoom - gap);
    const double e = budget - M::kBudgetChrome * zoom;
    // The legend's height depends on the wheel's width, and the wheel's limit on the legend's
    // height, so the next line measures the legend again at the size found here.
    const double h = std::clamp(e - legendHeight(std::min(d0, maxRadar)), minGraph, maxRadar);
    const double m = std::clamp(e - legendHeight(std::min(d0, h)), minGraph, maxRadar);

    RiWebStageLayout layout;
    layout.radar = std::min({d0, h, m});
    layout.sideWidth = std::max(0.0, std::min(sideWidth * zoom, inner - layout.radar - gap));
    // At zoom 1 with a maxWidth of 1200, a 340 column and a 680 wheel, inner is 1164 and leftover
    // 112, so leftPad is 56 and columnGap 88; 56 + 680 + 88 + 340 fills inner again.
    const double leftover = std::max(0.0, inner - layout.sideWidth - gap - layout.radar);
    layout.leftPad = leftover / 2;
    layout.columnGap = gap + leftover / 2;
    // The clamp applies to design pixels, so the zoom is taken out first and put back afterwards.
    layout.labelScale = _labelScaleFor(layout.radar / zoom) * zoom;
    layout.framePad = pad;
    return layout;
}

RiWebStageLayout riWebStageLayout(const QWidget *context, std::optional<double> graphBudget, double maxWidth,
                                  double sideWidth)
{
    return riWebStageLayoutFor(_graphBudgetOf(context, graphBudget), maxWidth, sideWidth, UiScale::instance().zoom(),
                               &riWebLegendHeight);
}

} // namespace kestrevan
