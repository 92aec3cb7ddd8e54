// The plain-text performance report: fixed section titles, one line per figure or row, columns
// aligned with spaces. It reads only the snapshot.
#include "core/services/performance/perf_report.h"

#include "core/services/performance/perf_math.h"
#include "core/services/performance/perf_snapshot.h"
#include "core/utils/date_formatter.h"

#include <QStringList>

#include <algorithm>

namespace kestrevan {

namespace {

constexpr int kReportedEvents = 40;

QString ms1(double value)
{
    return fixedText(value, 1) + QStringLiteral(" ms");
}

QString percent1(const std::optional<double> &value)
{
    return value ? fixedText(*value, 1) + QLatin1Char('%') : QStringLiteral("-");
}

// "Left in w": padded on the left; "right in w": padded on the right. Longer texts stay whole.
QString leftIn(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '));
}

QString rightIn(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

QString num(qint64 value)
{
    return QString::number(value);
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString fmtDuration(qint64 ms)
{
    if (ms < 1000)
        return num(ms) + QStringLiteral("ms");
    const qint64 s = ms / 1000;
    if (s < 60)
        return num(s) + QLatin1Char('s');
    const qint64 m = ms / 60000;
    if (m < 60)
        return num(m) + QLatin1Char('m') + twoDigits(s % 60) + QLatin1Char('s');
    const qint64 h = ms / 3600000;
    return num(h) + QLatin1Char('h') + twoDigits(m % 60) + QLatin1Char('m');
}

QString PerfSnapshot::toText() const
{
    QStringList lines;
    const auto blank = [&] { lines.append(QString()); };

    lines.append(QStringLiteral("KESTREVAN PERFORMANCE REPORT"));
    lines.append(QStringLiteral("taken: ") + isoDateTimeText(takenAt) + QStringLiteral("  uptime: ") +
                 fmtDuration(uptimeMs) + QStringLiteral("  phase: ") + perfPhaseName(phase) +
                 (hibernating ? QStringLiteral(" (hibernating)") : QString()) + QStringLiteral("  route: ") +
                 route);
    blank();

    lines.append(QStringLiteral("FRAMES"));
    lines.append(QStringLiteral("  total ") + num(totalFrames) + QStringLiteral("  over-budget ") +
                 num(overBudget()) + QStringLiteral(" (") + fixedText(jankRatio() * 100, 1) +
                 QStringLiteral("%)  severe ") + num(severe) + QStringLiteral("  freeze ") + num(freeze));
    lines.append(QStringLiteral("  recent: ") + fixedText(recentFps, 1) + QStringLiteral(" fps  p50 ") +
                 ms1(recentP50Ms) + QStringLiteral("  p95 ") + ms1(recentP95Ms) +
                 QStringLiteral("  (build p95 ") + ms1(recentBuildP95Ms) + QStringLiteral(", raster p95 ") +
                 ms1(recentRasterP95Ms) + QLatin1Char(')'));
    lines.append(QStringLiteral("  rendered while unfocused: ") + num(unfocusedFrames) +
                 QStringLiteral("  while hidden: ") + num(hiddenFrames) +
                 QStringLiteral("  while hibernating: ") + num(hibernatingFrames) +
                 QStringLiteral("  (budget: 0)"));
    blank();

    lines.append(QStringLiteral("MAIN THREAD"));
    lines.append(QStringLiteral("  stalls ") + num(stalls) + QStringLiteral("  worst ") + ms1(worstStallMs));
    blank();

    lines.append(QStringLiteral("RESOURCES"));
    lines.append(QStringLiteral("  rss ") + fixedText(rssMb, 0) + QStringLiteral(" MB  max ") +
                 fixedText(rssMaxMb, 0) + QStringLiteral(" MB"));
    for (const PhaseSnapshot &p : phases)
        lines.append(QStringLiteral("  ") + rightIn(perfPhaseName(p.phase), 10) + QLatin1Char(' ') +
                     leftIn(fmtDuration(p.wallMs), 9) + QStringLiteral("  ") +
                     leftIn(fixedText(p.fps(), 1), 6) + QStringLiteral(" fps"));
    blank();

    QString title = QStringLiteral("SUBPROCESSES (children of this app)");
    if (coachLive)
        title += QStringLiteral("  [coach: live match]");
    if (coachVersion)
        title += QStringLiteral("  coach ") + *coachVersion;
    lines.append(title);
    if (processes.isEmpty())
        lines.append(QStringLiteral("  (none observed)"));
    for (const ProcessSnapshot &p : processes) {
        QString line = QStringLiteral("  ") + rightIn(p.name, 28) + QStringLiteral(" pid ") +
                       leftIn(p.pid ? num(*p.pid) : QStringLiteral("-"), 6) + QStringLiteral("  cpu ") +
                       percent1(p.cpuPct) + QStringLiteral(" now / ") + percent1(p.cpuLivePct) +
                       QStringLiteral(" live / ") + percent1(p.cpuIdlePct) + QStringLiteral(" idle");
        if (p.cpuStartupPct)
            line += QStringLiteral(" / ") + percent1(p.cpuStartupPct) + QStringLiteral(" startup");
        line += QStringLiteral("  rss ") +
                (p.rssMb ? fixedText(*p.rssMb, 1) + QStringLiteral(" MB") : QStringLiteral("-")) +
                QStringLiteral(" / max ") + fixedText(p.rssMaxMb, 1) + QStringLiteral(" MB") +
                QStringLiteral("  threads ") + (p.threads ? num(*p.threads) : QStringLiteral("-")) +
                QStringLiteral("  restarts ") + num(p.restarts);
        lines.append(line);
    }
    blank();

    lines.append(QStringLiteral("WHERE (routes, worst first)"));
    if (routes.isEmpty())
        lines.append(QStringLiteral("  (no frames recorded)"));
    for (const RouteSnapshot &r : routes) {
        const double share = r.frames > 0 ? double(r.overBudget()) / double(r.frames) : 0.0;
        QString line =
            QStringLiteral("  ") + rightIn(r.route, 38) + QLatin1Char(' ') +
            leftIn(fmtDuration(r.timeOnRouteMs), 8) + QStringLiteral("  frames ") + leftIn(num(r.frames), 6) +
            QStringLiteral("  over ") + leftIn(fixedText(share * 100, 1) + QLatin1Char('%'), 6) +
            QStringLiteral("  worst work ") + leftIn(ms1(r.worstWorkMs), 10) + QStringLiteral("  span ") +
            ms1(r.worstFrameMs) + QStringLiteral("  stalls ") + num(r.stalls);
        if (r.stalls > 0)
            line += QStringLiteral(" (worst ") + ms1(r.worstStallMs) + QLatin1Char(')');
        lines.append(line);
    }
    blank();

    lines.append(QStringLiteral("OPERATIONS (p95, slowest first)"));
    if (operations.isEmpty())
        lines.append(QStringLiteral("  (none recorded)"));
    QList<OperationSnapshot> slowest = operations;
    std::stable_sort(
        slowest.begin(), slowest.end(),
        [](const OperationSnapshot &a, const OperationSnapshot &b) { return a.p95Ms > b.p95Ms; });
    for (const OperationSnapshot &op : slowest) {
        QString line =
            QStringLiteral("  ") + rightIn(op.name, 44) + QStringLiteral(" n=") + leftIn(num(op.count), 4);
        if (op.failures > 0)
            line += QStringLiteral(" fail=") + num(op.failures);
        line += QStringLiteral("  p50 ") + leftIn(ms1(op.p50Ms), 10) + QStringLiteral("  p95 ") +
                leftIn(ms1(op.p95Ms), 10) + QStringLiteral("  max ") + leftIn(ms1(op.maxMs), 10);
        lines.append(line);
    }
    blank();

    if (!marks.isEmpty()) {
        lines.append(QStringLiteral("STARTUP (ms since main())"));
        for (const PerfMark &mark : marks)
            lines.append(QStringLiteral("  ") + rightIn(mark.name, 24) + QLatin1Char(' ') +
                         leftIn(num(mark.timeMs), 7));
        blank();
    }

    if (!alerts.isEmpty()) {
        lines.append(QStringLiteral("ALERTS RAISED THIS SESSION: ") + alerts.join(QStringLiteral(", ")));
        blank();
    }

    lines.append(QStringLiteral("RECENT EVENTS (newest first)"));
    if (events.isEmpty())
        lines.append(QStringLiteral("  (none)"));
    const qsizetype oldestShown = std::max<qsizetype>(0, events.size() - kReportedEvents);
    for (qsizetype i = events.size() - 1; i >= oldestShown; --i) {
        const PerfEvent &event = events.at(i);
        lines.append(QStringLiteral("  ") + leftIn(fmtDuration(event.timeMs), 9) + QStringLiteral("  ") +
                     rightIn(perfEventKindName(event.kind), 9) + QLatin1Char(' ') + rightIn(event.route, 30) +
                     QLatin1Char(' ') + event.message);
    }

    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

} // namespace kestrevan
