/*
 * Shows the monitor's state in one wrapping row: phase, hibernating and paused chips, the current
 * route and the uptime. The constructor creates each item once, and update then changes contents
 * and visibility from a snapshot, so the order in the row stays fixed. chips() reads the
 * visibility flags back to list the chips in use.
 */
#include "presentation/screens/performance_monitor/performance_monitor_header.h"

#include "core/services/performance/perf_report.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/perf_monitor_styles.h"
#include "presentation/screens/performance_monitor/kit/perf_chip.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/display/display_text.h"

#include <QLabel>

namespace kestrevan {

namespace {

QRgb perfHeaderPhaseColor(PerfPhase phase)
{
    const PerfMonitorStyle &style = perfMonitorStyle();
    switch (phase) {
    case PerfPhase::Focused: return style.live;
    case PerfPhase::UnfocusedVisible: return style.amber;
    // Hidden shares the muted colour returned at the end.
    case PerfPhase::Hidden: break;
    }
    return style.muted;
}

} // namespace

PerformanceMonitorHeader::PerformanceMonitorHeader(QWidget *parent) : QWidget(parent)
{
    auto *row = new WrapLayout(8, 4, this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignVCenter);
    const PerfMonitorStyle &style = perfMonitorStyle();
    // A starting value until the first update supplies the real phase.
    m_phase = new perf_monitor::PerfChip(perfPhaseName(PerfPhase::Focused), style.live);
    m_hibernating = new perf_monitor::PerfChip(QStringLiteral("hibernating"), style.text);
    m_paused = new perf_monitor::PerfChip(QStringLiteral("paused"), style.muted);
    m_routeCaption = new DisplayText(QStringLiteral("route"), [] { return AppTextStyles::small(); });
    // A QLabel rather than a DisplayText, with mouse selection turned on so the route can be
    // copied. PlainText keeps markup characters in a route from being read as rich text.
    m_route = new QLabel;
    m_route->setTextFormat(Qt::PlainText);
    m_route->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextStyle routeStyle = kPerfMono.withSize(11).withColor(style.value);
    m_route->setFont(routeStyle.font());
    QPalette palette = m_route->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(*routeStyle.color));
    m_route->setPalette(palette);
    m_uptime = new DisplayText(QString(), [] { return AppTextStyles::small(); });
    for (QWidget *item : {static_cast<QWidget *>(m_phase), static_cast<QWidget *>(m_hibernating), static_cast<QWidget *>(m_paused),
                          static_cast<QWidget *>(m_routeCaption), static_cast<QWidget *>(m_route),
                          static_cast<QWidget *>(m_uptime)})
        row->addWidget(item);
    // Both states start as off; update shows the chips when they apply.
    m_hibernating->hide();
    m_paused->hide();
}

void PerformanceMonitorHeader::update(const PerfSnapshot &snapshot, bool paused)
{
    m_phase->setContent(perfPhaseName(snapshot.phase), perfHeaderPhaseColor(snapshot.phase));
    m_hibernating->setVisible(snapshot.hibernating);
    m_paused->setVisible(paused);
    // An unchanged route is not written again, so repeated snapshots leave the label alone while
    // the user selects from it.
    if (m_route->text() != snapshot.route)
        m_route->setText(snapshot.route);
    m_uptime->setText("uptime " + fmtDuration(snapshot.uptimeMs));
}

QList<perf_monitor::PerfChip *> PerformanceMonitorHeader::chips() const
{
    QList<perf_monitor::PerfChip *> shown;
    for (perf_monitor::PerfChip *chip : {m_phase, m_hibernating, m_paused})
        if (chip && !chip->isHidden())
            shown.append(chip);
    return shown;
}

} // namespace kestrevan
