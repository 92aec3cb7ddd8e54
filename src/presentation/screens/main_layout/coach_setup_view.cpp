/*
 * Draws the setup screen: a loading view with, below it, either a progress bar or a status line.
 * CoachSetupView::setInputs picks at most one of the two from the layout inputs and sizes the gap
 * above it. The bar widget paints itself from a stored progress and label; when the progress is
 * unknown, a repeating sweep value drives repaints instead. That sweep has to follow visibility,
 * foreground state and progress, so the handlers for these go through syncSweep or stop it
 * directly.
 */
#include "presentation/screens/main_layout/coach_setup_view.h"

#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/status_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/status/loading_widget.h"
#include "presentation/widgets/status/startup_status_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kTitleSize = 15;
constexpr double kLabelSize = 11;
constexpr double kTitleGap = 16;
constexpr double kLabelGap = 8;
constexpr double kBarRadius = 2;
constexpr double kProgressGap = 24;
constexpr double kStatusGap = 16;

TextStyle titleStyle()
{
    return DsType::body()
        .withSize(UiScale::instance().scaleText(kTitleSize))
        .withColor(downloadProgressStyle().title);
}

TextStyle labelStyle()
{
    return DsType::small()
        .withSize(UiScale::instance().scaleText(kLabelSize))
        .withColor(downloadProgressStyle().label);
}

} // namespace

DownloadProgressWidget::DownloadProgressWidget(std::optional<double> progress, const QString &label, QWidget *parent)
    : QWidget(parent), m_progress(progress), m_label(label), m_sweep([this] { update(); })
{
    setUpForegroundGate();
    setObjectName(QStringLiteral("download-progress"));
    // The layout takes sizeHint as the exact size, so a change of UI units must call
    // updateGeometry to have it read again.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
}

DownloadProgressWidget::~DownloadProgressWidget()
{
    // The callback captures this, so it is cleared before the stop; no sweep step can then call
    // update() on a widget being destroyed.
    m_sweep.setOnUpdate(nullptr);
    m_sweep.stop();
    disposeForegroundGate();
}

void DownloadProgressWidget::set(std::optional<double> progress, const QString &label)
{
    m_progress = progress;
    m_label = label;
    // Runs after the new progress is stored, because syncSweep reads it to choose between sweeping
    // and standing still.
    syncSweep();
    update();
}

bool DownloadProgressWidget::isDeterminate() const
{
    // Zero counts as unknown, and so does anything above 1: 0 and 1.2 both give the sweep, 1 gives
    // a full bar.
    return m_progress && *m_progress > 0 && *m_progress <= 1;
}

QString DownloadProgressWidget::percentText() const
{
    if (!isDeterminate())
        return {};
    // Rounds to the nearest whole percent: 0.424 gives "42%", while 0.004 is still determinate and
    // gives "0%".
    return QString::number(std::lround(*m_progress * 100)) + QLatin1Char('%');
}

QSize DownloadProgressWidget::sizeHint() const
{
    // Adds up the same rows and gaps that paintEvent stacks, so the two must change together.
    // Rounding up keeps the last row from losing a fraction of a pixel.
    const double height = titleStyle().lineHeight() + zoomed(kTitleGap) + zoomed(kBarHeight) + zoomed(kLabelGap) +
                          labelStyle().lineHeight();
    return {zoomedPx(kWidth), int(std::ceil(height))};
}

void DownloadProgressWidget::restartGatedAnimations()
{
    syncSweep();
}

void DownloadProgressWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncSweep();
}

void DownloadProgressWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_sweep.stop();
}

void DownloadProgressWidget::syncSweep()
{
    // isVisible is also false while a parent is hidden, so set() on an unshown widget starts
    // nothing; showEvent calls here again later.
    if (isDeterminate() || !isVisible()) {
        m_sweep.stop();
        return;
    }
    // A sweep already running is left alone, otherwise frequent set() calls would keep throwing it
    // back to the start. In the background none is started; restartGatedAnimations comes back
    // here.
    if (!m_sweep.isRepeating() && appIsForeground())
        m_sweep.repeat(0, 1, kSweep);
}

void DownloadProgressWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const TextStyle title = titleStyle();
    TextPainter::draw(painter, QRectF(0, 0, w, title.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, kTitle, title);

    const double barTop = title.lineHeight() + zoomed(kTitleGap);
    const QRectF track(0, barTop, w, zoomed(kBarHeight));
    const double radius = zoomed(kBarRadius);
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // The clip rounds the ends of both fills and cuts off the parts of the moving segment that lie
    // outside the track.
    painter.setClipPath(clip);
    painter.fillRect(track, QColor::fromRgba(tokens::track));
    if (isDeterminate()) {
        painter.fillRect(QRectF(track.left(), track.top(), w * *m_progress, track.height()),
                         QColor::fromRgba(tokens::accent));
    } else {
        // A third of the track travelling across it.
        const double segment = w / 3;
        // The segment starts just left of the track and ends just past its right edge. With w =
        // 360 it is 120 wide and left goes from -120 to 360; at 0.5 it is 120, the middle.
        const double left = -segment + m_sweep.value() * (w + segment);
        painter.fillRect(QRectF(left, track.top(), segment, track.height()), QColor::fromRgba(tokens::accent));
    }
    // The label row lies below the track, so it would be clipped away if this stayed on.
    painter.setClipping(false);

    const TextStyle label = labelStyle();
    const double rowTop = track.bottom() + zoomed(kLabelGap);
    const QString percent = percentText();
    // Reserves the percentage's width plus a gap, so a long label is elided before it reaches the
    // right-aligned figure.
    const double percentWidth = percent.isEmpty() ? 0 : TextPainter::width(label, percent) + zoomed(kLabelGap);
    const QRectF labelBox(0, rowTop, qMax(0.0, w - percentWidth), label.lineHeight());
    const QString shown = QFontMetricsF(label.font()).elidedText(m_label, Qt::ElideRight, labelBox.width());
    TextPainter::draw(painter, labelBox, Qt::AlignLeft | Qt::AlignVCenter, shown, label);
    if (!percent.isEmpty())
        TextPainter::draw(painter, QRectF(0, rowTop, w, label.lineHeight()), Qt::AlignRight | Qt::AlignVCenter,
                          percent, label);
}

// The children are created without a parent; adding them to the column, which is installed on this
// view, makes the view their owner.
CoachSetupView::CoachSetupView(QWidget *parent)
    : QWidget(parent), m_loading(new LoadingWidget(std::nullopt, std::nullopt, std::nullopt, true)),
      m_gap(new QWidget), m_progress(new DownloadProgressWidget(std::nullopt, {})),
      m_status(new StartupStatusLine({}))
{
    setObjectName(kObjectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_loading, 0, Qt::AlignHCenter);
    column->addWidget(m_gap);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addWidget(m_status, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_gap->hide();
    m_progress->hide();
    m_status->hide();
}

void CoachSetupView::setInputs(const MainLayoutInputs &inputs)
{
    // Also records which branch applied: the updater comes before the first download, and that
    // before the backend status. Empty means nothing is shown below the loader.
    std::optional<double> gap;
    if (main_layout::updaterShowsProgress(inputs.updaterState)) {
        // Updater states other than downloading pass no progress, so the bar sweeps even if a
        // number is left in the inputs.
        const bool known = inputs.updaterState == CoachUpdaterState::downloading && inputs.updaterProgress > 0;
        m_progress->set(known ? std::optional<double>(inputs.updaterProgress) : std::nullopt,
                        main_layout::coachUpdaterLabel(inputs.updaterState, inputs.updaterBytesReceived,
                                                       inputs.updaterBytesTotal));
        gap = kProgressGap;
    } else if (inputs.downloadProgress > 0) {
        m_progress->set(inputs.downloadProgress, StartupStatusLine::plain(inputs.downloadStatus));
        gap = kProgressGap;
    } else if (!inputs.backendStatus.isEmpty()) {
        m_status->setStatus(inputs.backendStatus);
        gap = kStatusGap;
    }
    // Exact comparison works because gap is assigned straight from these constants. They must stay
    // different (24 and 16), or the bar and the status line would both show.
    const bool progressShown = gap == kProgressGap;
    const bool statusShown = gap == kStatusGap;
    if (gap)
        m_gap->setFixedHeight(zoomedPx(*gap));
    m_gap->setVisible(gap.has_value());
    m_progress->setVisible(progressShown);
    m_status->setVisible(statusShown);
}

DownloadProgressWidget *CoachSetupView::progress() const
{
    // isVisibleTo ignores whether the view itself is on screen, so the answer is right before the
    // view is first shown.
    return m_progress->isVisibleTo(this) ? m_progress : nullptr;
}

StartupStatusLine *CoachSetupView::statusLine() const
{
    return m_status->isVisibleTo(this) ? m_status : nullptr;
}

void CoachSetupView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::surfacePage));
}

} // namespace kestrevan
