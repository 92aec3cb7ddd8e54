/*
 * Builds the loading view in a column widget that outlives the panel around it. A bare view places
 * the column straight in the outer layout; otherwise framePanel() wraps it in a panel whose
 * padding depends on the width. A resize across the breakpoint or a change of units replaces the
 * panel, while the column and its running animations are kept.
 */
#include "presentation/widgets/status/loading_widget.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/status/kestrevan_loader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The ellipsis is drawn on the title's line.
constexpr double kEllipsisSize = 28;

} // namespace

LoadingWidget::LoadingWidget(std::optional<double> size, std::optional<QString> title, std::optional<QString> message,
                             bool bare, QWidget *parent)
    : QWidget(parent), m_bare(bare), m_column(new QWidget)
{
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (title) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        m_title = new DisplayText(*title, [] { return AppTextStyles::sessionHeading(); }, Qt::AlignLeft, 1, m_column);
        m_ellipsis = new GatedLottie(kEllipsisAsset, kEllipsisSize, std::nullopt, std::nullopt, m_column);
        m_ellipsis->setTint(AppTheme::darkTheme()->colorScheme.onSurface);
        row->addStretch();
        row->addWidget(m_title, 0, Qt::AlignBottom);
        row->addWidget(m_ellipsis, 0, Qt::AlignBottom);
        row->addStretch();
        column->addLayout(row);
    }
    // Without a title the row above is never made, so title() and ellipsis() return null and the
    // loader comes first.
    m_loader = new KestrevanLoader(size.value_or(kDefaultSize), m_column);
    column->addWidget(m_loader, 0, Qt::AlignHCenter);
    if (message) {
        m_message = new DisplayText(*message, [] { return AppTextStyles::sessionHeadingSubTitle(); }, Qt::AlignHCenter, 4,
                                    m_column);
        column->addWidget(m_message);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (m_bare) {
        outer->addWidget(m_column, 0, Qt::AlignCenter);
    } else {
        // The width here is the one held before any layout has run; resizeEvent() frames again if
        // the real width falls on the other side of the breakpoint. The outer layout must exist by
        // now, since framePanel() adds to it.
        framePanel(width() >= kWideBreakpoint);
    }
    // New units change the padding even when the width class stays the same, so this frames again
    // without comparing m_wide.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        if (!m_bare)
            framePanel(width() >= kWideBreakpoint);
    });
}

std::pair<double, double> LoadingWidget::panelPaddingFor(double width)
{
    if (width >= kWideBreakpoint)
        return {AppDimensions::paddingHeight5xl(), AppDimensions::sessionSummaryImageDimension()};
    return {UiScale::instance().scaleHeight(24), 0.0};
}

void LoadingWidget::framePanel(bool wide)
{
    // The panel's padding is fixed when it is made, so a new breakpoint (or new units) makes a new
    // panel around the same column.
    const auto [vertical, horizontal] = panelPaddingFor(wide ? kWideBreakpoint : 0);
    if (m_panel) {
        // A Qt parent deletes its children, so the column leaves the panel first; otherwise the
        // loader and texts would go with it.
        m_column->setParent(nullptr);
        delete m_panel;
        m_panel = nullptr;
    }
    m_wide = wide;
    CustomContainerOptions options;
    options.paddingVertical = vertical;
    options.paddingHorizontal = horizontal;
    options.alignment = QPointF(0, 0);
    m_panel = new CustomContainer(m_column, options, this);
    layout()->addWidget(m_panel);
    // A child added to a parent that is already visible stays hidden until shown.
    m_panel->show();
}

void LoadingWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideBreakpoint;
    // Only crossing the breakpoint rebuilds: 1300 to 1250 keeps the panel, 1250 to 1199 replaces
    // it.
    if (!m_bare && m_wide != wide)
        framePanel(wide);
}

} // namespace kestrevan
