/*
 * Keeps one performance snapshot and the coach's latest self-report, and draws the whole page from
 * them. Each timer tick takes a new snapshot, on some ticks also starts an asynchronous coach
 * read, and ends in render, which pushes the stored members into the section widgets. A coach read
 * ends in a further render once its future answers. The refresh timer runs only while the window
 * is resumed and the page is not paused, a rule armTimer holds. The app bar and the page must be
 * built before the first render, because it dereferences their widgets.
 */
#include "presentation/screens/performance_monitor/performance_monitor_screen.h"

#include "core/navigation/navigation_history.h"
#include "core/services/performance/perf_monitor.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/perf_monitor_styles.h"
#include "core/utils/future_result.h"
#include "core/utils/timer.h"
#include "presentation/screens/performance_monitor/performance_monitor_header.h"
#include "presentation/screens/performance_monitor/sections/perf_sections.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/header_band.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"
#include "presentation/widgets/status/empty_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace kestrevan {

namespace {

const QString kPerfScreenIcons = QStringLiteral(":/assets/icons/");

// Makes one app bar button. It shows only an icon, so the tooltip doubles as the accessible name
// that a screen reader speaks, and the key becomes the object name by which the button can be
// found.
CustomButton *perfScreenIconButton(const QString &icon, const QString &tooltip, std::function<void()> onPressed,
                                   const QString &key)
{
    auto *glyph = new SvgIconView(kPerfScreenIcons + icon, perfMonitorStyle().text);
    glyph->setFixedSize(20, 20);
    auto *button = new CustomButton({.customContent = glyph,
                                     .onPressed = std::move(onPressed),
                                     .variant = ButtonVariant::Text,
                                     .size = ButtonSize::Small,
                                     .width = 36,
                                     .height = 36,
                                     .padding = QMarginsF()});
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setObjectName(key);
    return button;
}

void perfScreenCopy(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Takes one value per frame sample, in the order of the snapshot. The list is built afresh each
// time; perfScreenKeep then decides whether it replaces the one the charts already hold.
QList<double> perfScreenFrameSeries(const PerfSnapshot &snapshot)
{
    QList<double> series;
    series.reserve(snapshot.frameSamples.size());
    for (const FrameSample &frame : snapshot.frameSamples)
        series.append(frame.workMs());
    return series;
}

QList<double> perfScreenMemorySeries(const PerfSnapshot &snapshot)
{
    QList<double> series;
    series.reserve(snapshot.resourceSamples.size());
    for (const ResourceSample &sample : snapshot.resourceSamples)
        series.append(sample.residentMb);
    return series;
}

// Keeps the current list (and so its identity, which the charts repaint by) while it is unchanged.
void perfScreenKeep(QList<double> &current, QList<double> next)
{
    if (next != current)
        current = std::move(next);
}

} // namespace

PerformanceMonitorScreen::PerformanceMonitorScreen(PerformanceMonitorServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("perf-monitor"));
    QPalette background = palette();
    // A plain child widget paints no background of its own, so the page colour needs both the
    // palette entry and the auto fill. The scroll viewport and the page inside it turn their own
    // fill off to let this colour show through.
    background.setColor(QPalette::Window, QColor::fromRgba(perfMonitorStyle().page));
    setPalette(background);
    setAutoFillBackground(true);
    m_refreshTimer = m_services.clock ? new Timer(*m_services.clock, this) : new Timer(this);
    m_noticeTimer = m_services.clock ? new Timer(*m_services.clock, this) : new Timer(this);
    // The notice timer fires once per notice, while the refresh timer keeps repeating until it is
    // stopped.
    m_noticeTimer->setSingleShot(true);
    connect(m_refreshTimer, &Timer::timeout, this, &PerformanceMonitorScreen::onTick);
    // Clearing the text before drawing is what makes renderNotice fade to the blank line.
    connect(m_noticeTimer, &Timer::timeout, this, [this] {
        m_notice.reset();
        renderNotice();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());
    m_empty = new EmptyState(QStringLiteral("No performance data"),
                             QStringLiteral("The monitor could not start. Restart Kestrevan and open it again."));
    // The empty state and the page share the same stretch, and render shows just one of them, so
    // whichever is visible fills the space below the app bar.
    layout->addWidget(m_empty, 1);
    layout->addWidget(buildPage(), 1);

    if (AppLifecycle *lifecycle = m_services.lifecycle) {
        connect(lifecycle, &AppLifecycle::stateChanged, this, &PerformanceMonitorScreen::onLifecycle);
        // The signal reports changes only, so the present state is read here. Without a lifecycle
        // m_resumed keeps its initial true and the refresh timer runs whenever the page is not
        // paused.
        m_resumed = lifecycle->isForeground();
    }
    // The first data is taken at once, so the page does not open empty for a whole refresh period.
    // The coach read answers later through its own render, which is why all widgets have to exist
    // by now.
    takeSnapshot();
    readCoach();
    armTimer();
    render();
}

PerformanceMonitorScreen::~PerformanceMonitorScreen() = default;

QWidget *PerformanceMonitorScreen::buildAppBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("perf-monitor.app-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    // The callback captures the history pointer itself, so it does not depend on the screen. With
    // no history the button is given no callback.
    NavigationHistory *history = m_services.history;
    m_back = perfScreenIconButton(QStringLiteral("arrow-back.svg"), QStringLiteral("Back"),
                                  history ? std::function<void()>([history] { history->goBack(); }) : nullptr,
                                  QStringLiteral("perf-monitor.back"));
    m_copy = perfScreenIconButton(QStringLiteral("copy.svg"), QStringLiteral("Copy report"), [this] { copyReport(); },
                                  QStringLiteral("perf-monitor.copy"));
    m_export = perfScreenIconButton(QStringLiteral("save.svg"), QStringLiteral("Export JSON"), [this] { exportJson(); },
                                    QStringLiteral("perf-monitor.export"));
    m_reset = perfScreenIconButton(QStringLiteral("refresh.svg"), QStringLiteral("Reset"), [this] { confirmReset(); },
                                   QStringLiteral("perf-monitor.reset"));
    m_pause = perfScreenIconButton(QStringLiteral("pause.svg"), QStringLiteral("Pause live refresh"),
                                   [this] { togglePaused(); }, QStringLiteral("perf-monitor.pause"));
    m_resume = perfScreenIconButton(QStringLiteral("play.svg"), QStringLiteral("Resume live refresh"),
                                    [this] { togglePaused(); }, QStringLiteral("perf-monitor.resume"));
    // Pause and resume are two buttons that stand for one control. The page starts unpaused, so
    // resume begins hidden, and togglePaused swaps the two from then on.
    m_resume->hide();
    row->addWidget(m_back);
    row->addStretch(1);
    for (CustomButton *action : {m_copy, m_export, m_reset, m_pause, m_resume})
        row->addWidget(action);
    return bar;
}

QWidget *PerformanceMonitorScreen::buildPage()
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("perf-monitor.page"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page follows the width of the viewport, so its sections have to fit that width: there is
    // no horizontal bar to reach what sticks out.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 8, 32, 32);
    column->setSpacing(0);
    column->addWidget(new HeaderBand(QStringLiteral("Performance monitor"),
                                     QStringLiteral("Where the app is slow, whether it stays quiet behind the game, "
                                                    "and what the coach costs."),
                                     QStringLiteral("perf-monitor.header"), QStringLiteral("Troubleshooting")));
    column->addSpacing(16);
    m_header = new PerformanceMonitorHeader;
    column->addWidget(m_header);
    m_noticeLine = new CrossFadeSwitcher(Qt::AlignLeft | Qt::AlignVCenter);
    m_noticeLine->setObjectName(QStringLiteral("perf-monitor-notice"));
    // The height is fixed so that a notice coming or going does not push the sections below it up
    // and down.
    m_noticeLine->setFixedHeight(32);
    column->addWidget(m_noticeLine);
    m_tiles = new perf_monitor::StatTiles;
    column->addWidget(m_tiles);
    column->addSpacing(24);
    m_phases = new perf_monitor::PhaseTable;
    m_processes = new perf_monitor::PerfSubprocessesCard;
    m_trends = new perf_monitor::TrendsSection;
    m_routes = new perf_monitor::WhereTable;
    m_operations = new perf_monitor::OperationsTable;
    m_marks = new perf_monitor::MarksList;
    m_events = new perf_monitor::EventsList(kEventLimit);
    // The list type is spelled out because the sections have different pointer types, from which
    // no common element type can be deduced. The order here is their order on the page.
    for (QWidget *section : std::initializer_list<QWidget *>{m_phases, m_processes, m_trends, m_routes, m_operations,
                                                               m_marks, m_events})
        column->addWidget(section);
    // Takes up the spare height on a tall window, so the sections stay together at the top instead
    // of spreading out.
    column->addStretch(1);
    m_scroll->setWidget(page);
    return m_scroll;
}

bool PerformanceMonitorScreen::isTimerRunning() const
{
    return m_refreshTimer->isActive();
}

CustomButton *PerformanceMonitorScreen::pauseButton() const
{
    return m_paused ? m_resume : m_pause;
}

// Stops the polling while the window is away and catches up when it returns. Data taken before the
// break may be old, so the return refreshes at once, coach included, instead of waiting for the
// next tick.
void PerformanceMonitorScreen::onLifecycle(LifecycleState state)
{
    const bool resumed = state == LifecycleState::Resumed;
    // Every state other than Resumed counts as background, so a move between two such states
    // changes nothing and must not trigger a second stop or refresh.
    if (resumed == m_resumed)
        return;
    m_resumed = resumed;
    if (resumed) {
        refresh(true);
        armTimer();
    } else {
        m_refreshTimer->stop();
    }
}

// The one place that starts the refresh timer. Callers may use it after any change of state: it
// stops first, then starts only if the window is resumed and the page is not paused, so the period
// also begins anew.
void PerformanceMonitorScreen::armTimer()
{
    m_refreshTimer->stop();
    if (m_resumed && !m_paused)
        m_refreshTimer->start(kRefreshPeriod);
}

void PerformanceMonitorScreen::onTick()
{
    // The count goes up before the test, so ticks 1 to 4 take only a snapshot and tick 5 also
    // reads the coach. With a period of 1000 ms that is one coach read every 5 seconds.
    ++m_ticks;
    refresh(m_ticks % kCoachEvery == 0);
}

// The render here shows the new snapshot together with the coach sample already held. A coach read
// started just before it is normally still under way and draws again when it finishes.
void PerformanceMonitorScreen::refresh(bool includeCoach)
{
    takeSnapshot();
    if (includeCoach)
        readCoach();
    render();
}

// Replaces the snapshot and everything derived from it together, or leaves all of it alone. The
// new snapshot is built in a local, so an exception from either source cannot leave the members
// half updated. With neither source the snapshot stays unset, and render keeps the empty state up.
void PerformanceMonitorScreen::takeSnapshot()
{
    PerfSnapshot next;
    try {
        if (m_services.snapshot)
            next = m_services.snapshot();
        else if (m_services.monitor)
            next = m_services.monitor->snapshot(true, &ProcessSnapshot::isCoachName);
        else
            return;
    } catch (const std::exception &) {
        return; // the previous snapshot stays
    }
    // The series and the trend are derived while next is still whole. The move below has to come
    // last, since it may empty the sample lists they read.
    perfScreenKeep(m_frameSeries, perfScreenFrameSeries(next));
    perfScreenKeep(m_memorySeries, perfScreenMemorySeries(next));
    m_trend = perf_monitor::CoachTrend::from(next.processSamples);
    m_snapshot = std::move(next);
}

// Starts an asynchronous read of the coach's samples and keeps the newest one. The flag
// m_coachReading is held from the start of the read until its answer, and requests in between are
// dropped, not queued; a later tick asks again.
void PerformanceMonitorScreen::readCoach()
{
    // One read at a time: a large ring may take longer than a refresh.
    if (m_coachReading)
        return;
    QFuture<QList<FlightRecorderSample>> samples;
    // This catches only a failure to start the read. An exception inside the running future is
    // turned into an empty list further down, so both kinds of failure end with no coach sample.
    try {
        samples = m_services.coachSamples ? m_services.coachSamples() : readCoachFromDisk();
    } catch (const std::exception &) {
        m_coach.reset();
        return;
    }
    // Set before the callback is attached, so that the callback's reset of the flag comes last
    // however soon the future answers.
    m_coachReading = true;
    onFutureResult(samples.onFailed([] { return QList<FlightRecorderSample>(); }), this,
                   [this](const QList<FlightRecorderSample> &result) {
                       m_coachReading = false;
                       // The samples come oldest first, so the last one is the newest. An empty
                       // list clears the old figure, and the coach tile then says that the coach
                       // is not reporting.
                       m_coach = result.isEmpty() ? std::nullopt : std::optional(result.last());
                       render();
                   });
}

// The reader is created on the first use and kept for later reads. Screens that are given their
// own coachSamples never resolve the runtime directory.
QFuture<QList<FlightRecorderSample>> PerformanceMonitorScreen::readCoachFromDisk()
{
    if (!m_reader)
        m_reader.emplace(CoachRuntimeDir::resolve());
    // The ring file can be large: read it on a worker, over a copy of the reader.
    return QtConcurrent::run([reader = *m_reader] { return reader.readFlightRecorderTail(kCoachWindow); });
}

// Pausing freezes the figures on screen: render runs only to show the paused state and takes no
// new snapshot. Resuming refreshes first, so the page is current at once, and then lets armTimer
// decide whether the window's state allows the timer.
void PerformanceMonitorScreen::togglePaused()
{
    m_paused = !m_paused;
    m_pause->setVisible(!m_paused);
    m_resume->setVisible(m_paused);
    if (m_paused) {
        m_refreshTimer->stop();
        render();
        return;
    }
    refresh(true);
    armTimer();
}

// Copies the snapshot that is on screen, not a fresh one, so the text matches the figures the user
// sees. Before the first snapshot there is nothing to copy.
void PerformanceMonitorScreen::copyReport()
{
    if (!m_snapshot)
        return;
    perfScreenCopy(m_snapshot->toText());
    showNotice(kCopied);
}

void PerformanceMonitorScreen::exportJson()
{
    // The button is disabled during an export, but this method is public and can be called without
    // it, so the flag itself holds back a second export.
    if (m_exporting)
        return;
    // A screen can be fed by the snapshot function alone. It then shows data but has no monitor to
    // write a report, which is told to the user as a failed export.
    if (!m_services.monitor) {
        showNotice(kExportFailed, true);
        return;
    }
    m_exporting = true;
    m_export->setEnabled(false);
    // An exception in the export becomes an empty path, the same value as a report that was not
    // written. Both then reach the callback, which enables the button again and shows the error.
    QFuture<std::optional<QString>> path =
        m_services.monitor->exportJson().onFailed([] { return std::optional<QString>(); });
    onFutureResult(path, this, [this](const std::optional<QString> &written) {
        m_exporting = false;
        m_export->setEnabled(true);
        if (!written)
            showNotice(kExportFailed, true);
        else
            showExportDialog(*written);
    });
}

// Shows the path of the written report with a button to copy it. The buttons are made before the
// dialog that holds them, so their callbacks share a pointer that is still null here and is filled
// in once the frame exists.
void PerformanceMonitorScreen::showExportDialog(const QString &path)
{
    // The actions close the dialog they sit in; it exists once both are made.
    auto dialog = std::make_shared<QPointer<QWidget>>();
    auto *close = new CustomButton({.text = QStringLiteral("Close"),
                                    .onPressed = [dialog] { closeDialogOf(*dialog); },
                                    .variant = ButtonVariant::Text});
    // The callback outlives this call, so it watches the screen through a QPointer, which turns
    // null if the screen is destroyed before the notice is due.
    QPointer<PerformanceMonitorScreen> self(this);
    auto *copyPath = CustomButton::primary([dialog, path, self] {
        perfScreenCopy(path);
        // The path is copied in any case, but a dialog that is gone or already closed must not be
        // closed again, and then no notice is shown either. This covers a second press while the
        // dialog is on its way out.
        if (!*dialog || DialogRoute::of(*dialog) == nullptr || DialogRoute::of(*dialog)->isClosed())
            return;
        closeDialogOf(*dialog);
        if (self)
            self->showNotice(kPathCopied);
    }, {.text = QStringLiteral("Copy path")});
    close->setObjectName(QStringLiteral("perf-monitor.export-dialog.close"));
    copyPath->setObjectName(QStringLiteral("perf-monitor.export-dialog.copy-path"));
    TextStyle pathStyle = kPerfMono.withSize(11).withColor(perfMonitorStyle().text);
    pathStyle.weight = 400;
    auto *frame = new CustomDialog({.title = QStringLiteral("Performance report exported"),
                                    .description = path,
                                    .actions = {close, copyPath},
                                    .descriptionStyle = pathStyle});
    frame->setObjectName(QStringLiteral("perf-monitor.export-dialog"));
    *dialog = frame;
    CustomDialog::show(this, frame);
}

// Asks before clearing. The two buttons close the dialog with true or false, and that value
// arrives as the answer of the future that show returns.
void PerformanceMonitorScreen::confirmReset()
{
    auto dialog = std::make_shared<QPointer<QWidget>>();
    auto *cancel = new CustomButton({.text = QStringLiteral("Cancel"),
                                     .onPressed = [dialog] { closeDialogOf(*dialog, false); },
                                     .variant = ButtonVariant::Text});
    auto *reset = CustomButton::primary([dialog] { closeDialogOf(*dialog, true); }, {.text = QStringLiteral("Reset")});
    cancel->setObjectName(QStringLiteral("perf-monitor.reset-dialog.cancel"));
    reset->setObjectName(QStringLiteral("perf-monitor.reset-dialog.confirm"));
    auto *frame = new CustomDialog({.title = QStringLiteral("Reset performance data?"),
                                    .description = QStringLiteral("Clears the frame, stall, route and operation "
                                                                  "statistics collected so far this session."),
                                    .actions = {cancel, reset}});
    frame->setObjectName(QStringLiteral("perf-monitor.reset-dialog"));
    *dialog = frame;
    onFutureResult(CustomDialog::show(this, frame), this, [this](const QVariant &answer) {
        // Only an answer that converts to true resets the data. An empty QVariant converts to
        // false, so a dialog closed without a value counts as cancelled.
        if (!answer.toBool() || !m_services.monitor)
            return;
        m_services.monitor->reset();
        // The coach's figures are not the monitor's: they are not re-read.
        refresh(false);
    });
}

void PerformanceMonitorScreen::showNotice(const QString &text, bool error)
{
    // Stops the countdown of the earlier notice, so it cannot wipe the new one. A second notice
    // 1500 ms after the first then stays until 3500 ms, not until 2000 ms.
    m_noticeTimer->stop();
    m_notice = text;
    m_noticeError = error;
    renderNotice();
    m_noticeTimer->start(kNoticeFor);
}

void PerformanceMonitorScreen::renderNotice()
{
    SwitchTransition fade;
    fade.inDuration = std::chrono::milliseconds(220);
    fade.outDuration = std::chrono::milliseconds(220);
    fade.inCurve = MotionCurves::enter();
    fade.outCurve = MotionCurves::exitReverse();
    if (!m_notice) {
        // The switcher needs a widget to fade to, so an empty one under its own key stands for no
        // notice.
        m_noticeLine->switchTo(new QWidget, QStringLiteral("none"), fade);
        return;
    }
    // The colour is worked out now and captured by value. A line that is still fading out keeps
    // its own colour even if the next notice changes m_noticeError.
    const QRgb color = m_noticeError ? perfMonitorStyle().red : perfMonitorStyle().text;
    auto *line = new DisplayText(*m_notice, [color] { return AppTextStyles::small().withColor(color); });
    m_noticeLine->switchTo(line, QStringLiteral("perf-monitor-notice"), fade);
}

// Draws the page from the stored members and fetches nothing, so it can be called after any change
// of state. Without a snapshot it returns before the sections are touched, and they are hidden
// then.
void PerformanceMonitorScreen::render()
{
    const bool shown = m_snapshot.has_value();
    m_copy->setEnabled(shown);
    m_empty->setVisible(!shown);
    m_scroll->setVisible(shown);
    if (!shown)
        return;
    const PerfSnapshot &snapshot = *m_snapshot;
    m_header->update(snapshot, m_paused);
    m_tiles->update(snapshot, m_coach);
    m_phases->update(snapshot);
    m_processes->update(snapshot.cores, snapshot.processes, snapshot.coachLive, m_trend);
    // These are the kept lists, not new copies from the snapshot, so the charts can tell by
    // identity that nothing has changed.
    m_trends->update(m_frameSeries, m_memorySeries);
    m_routes->update(snapshot);
    m_operations->update(snapshot);
    m_marks->update(snapshot);
    m_events->update(snapshot);
}

} // namespace kestrevan
