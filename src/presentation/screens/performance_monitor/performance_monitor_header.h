#pragma once

#include "core/services/performance/perf_snapshot.h"

#include <QWidget>

class QLabel;

namespace kestrevan {

class DisplayText;

namespace perf_monitor {
class PerfChip;
}

// The line under the monitor's header band: chips for the window phase, hibernation and a paused
// refresh, then the current route (selectable) and the uptime, in one wrapping row.
class PerformanceMonitorHeader final : public QWidget {
    Q_OBJECT

public:
    explicit PerformanceMonitorHeader(QWidget *parent = nullptr);

    void update(const PerfSnapshot &snapshot, bool paused);
    using QWidget::update;

    // The chips shown, in order.
    QList<perf_monitor::PerfChip *> chips() const;
    QLabel *route() const { return m_route; }
    DisplayText *uptime() const { return m_uptime; }

private:
    perf_monitor::PerfChip *m_phase = nullptr;
    perf_monitor::PerfChip *m_hibernating = nullptr;
    perf_monitor::PerfChip *m_paused = nullptr;
    DisplayText *m_routeCaption;
    QLabel *m_route;
    DisplayText *m_uptime;
};

} // namespace kestrevan
