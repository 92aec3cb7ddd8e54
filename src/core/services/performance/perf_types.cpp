#include "core/services/performance/perf_types.h"

#include <QDebug>

namespace kestrevan {

void perfDropped(const char *where)
{
#ifndef NDEBUG
    qDebug().noquote() << "[PerfMonitor] dropped a failure in" << where;
#else
    Q_UNUSED(where);
#endif
}

QString perfPhaseName(PerfPhase phase)
{
    switch (phase) {
    case PerfPhase::Focused:
        return QStringLiteral("focused");
    case PerfPhase::UnfocusedVisible:
        return QStringLiteral("unfocused");
    case PerfPhase::Hidden:
        return QStringLiteral("hidden");
    }
    return QString();
}

QString perfEventKindName(PerfEventKind kind)
{
    switch (kind) {
    case PerfEventKind::Phase:
        return QStringLiteral("phase");
    case PerfEventKind::Route:
        return QStringLiteral("route");
    case PerfEventKind::Stall:
        return QStringLiteral("stall");
    case PerfEventKind::Freeze:
        return QStringLiteral("freeze");
    case PerfEventKind::Alert:
        return QStringLiteral("alert");
    case PerfEventKind::Mark:
        return QStringLiteral("mark");
    case PerfEventKind::Operation:
        return QStringLiteral("operation");
    case PerfEventKind::SleepGap:
        return QStringLiteral("sleepGap");
    }
    return QString();
}

} // namespace kestrevan
