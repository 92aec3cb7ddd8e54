/*
 * Loads a clip on a worker, then turns a looping controller value into frame numbers and renders
 * those off the GUI thread. onLoaded keeps the clip and starts the loop, each tick passes through
 * onProgress to requestFrame, and onFrame stores the picture and takes up the frame that waited.
 * One render runs at a time; requests made meanwhile overwrite a single pending slot, so slow
 * rendering skips frames instead of queueing them. Results return through watchers owned by the
 * widget, so its members are touched only on its own thread.
 */
#include "presentation/widgets/motion_aids/gated_lottie.h"

#include "core/utils/secret_redactor.h"
#include "core/theme/ui_scale.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent>

#include <cmath>

namespace kestrevan {

namespace {

// Carries the outcome from the worker; a null clip means failure, with the reason in error.
struct Loaded {
    std::shared_ptr<LottieClip> clip;
    QString error;
};

} // namespace

GatedLottie::GatedLottie(const QString &asset, std::optional<double> size, std::optional<double> frameRate,
                         std::optional<LottieOptions> options, QWidget *parent)
    : QWidget(parent), m_asset(asset), m_size(size), m_frameRate(frameRate), m_options(options.value_or(LottieOptions{})),
      m_progress([this] { onProgress(); })
{
    setUpForegroundGate();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(m_size ? QSizePolicy::Fixed : QSizePolicy::Expanding, m_size ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });

    auto *watcher = new QFutureWatcher<Loaded>(this);
    // Connected before setFuture, so a job that finishes at once is not missed.
    connect(watcher, &QFutureWatcher<Loaded>::finished, this, [this, watcher] {
        const Loaded result = watcher->result();
        watcher->deleteLater();
        onLoaded(result.clip, result.error);
    });
    // The job copies the path and uses no member, as the widget may be gone before it ends.
    watcher->setFuture(QtConcurrent::run([path = asset] {
        Loaded result;
        result.clip = LottieClip::load(path, &result.error);
        return result;
    }));
}

GatedLottie::~GatedLottie()
{
    // The callback captures this, so it is detached before the controller stops.
    m_progress.setOnUpdate(nullptr);
    m_progress.stop();
    disposeForegroundGate();
}

void GatedLottie::setTint(std::optional<QRgb> tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    if (m_shownFrame) {
        // Lets the same frame number past the duplicate check in requestFrame, which does not look
        // at the tint.
        m_requestedFrame.reset();
        requestFrame(*m_shownFrame);
    }
}

QSize GatedLottie::sizeHint() const
{
    if (!m_size)
        return {0, 0};
    const int side = static_cast<int>(std::round(*m_size * UiScale::instance().zoom()));
    return {side, side};
}

double GatedLottie::progress() const
{
    // Wraps around at the end of the loop: phase 0.7 plus value 0.5 gives 0.2.
    return std::fmod(m_phase + m_progress.value(), 1.0);
}

QSize GatedLottie::pixelSize() const
{
    // A box of known size can draw its first frame before the layout has placed it.
    int side = std::min(width(), height());
    if (!testAttribute(Qt::WA_Resized) && m_size)
        side = sizeHint().width();
    // The product is rounded to whole pixels: a side of 33 at ratio 1.25 gives 41.
    return QSize(side, side) * devicePixelRatioF();
}

void GatedLottie::onLoaded(std::shared_ptr<LottieClip> clip, const QString &error)
{
    if (!clip) {
        m_failed = true;
        m_failure = error;
        qWarning().noquote() << "[GatedLottie] cannot play" << SecretRedactor::redact(m_asset) << "—"
                             << SecretRedactor::redact(error);
        emit failed();
        return;
    }
    m_clip = std::move(clip);
    // At least 1 ms, so a clip of no length still gives the controller a positive duration.
    m_duration = std::chrono::milliseconds(
        std::max<long long>(1, std::llround(m_clip->durationSeconds() * 1000.0)));
    // Requested in the background too, so there is a still picture before the loop starts.
    requestFrame(m_clip->frameAt(0.0, m_frameRate));
    emit loaded();
    if (appIsForeground())
        startLoop();
}

void GatedLottie::startLoop()
{
    if (!m_clip)
        return;
    // Takes in the current position before the controller returns to 0, so the picture does not
    // jump: stopped at phase 0.2 and value 0.3, the loop restarts with phase 0.5.
    m_phase = progress();
    m_progress.jumpTo(0.0);
    m_progress.repeat(0.0, 1.0, m_duration);
}

void GatedLottie::restartGatedAnimations()
{
    if (!m_progress.isAnimating())
        startLoop();
}

void GatedLottie::onProgress()
{
    if (m_clip)
        requestFrame(m_clip->frameAt(progress(), m_frameRate));
}

void GatedLottie::requestFrame(std::size_t frame)
{
    // m_requestedFrame is the last frame handed to a worker. At a low frame rate many ticks map to
    // the same frame and end here.
    if (m_requestedFrame == frame && !m_pendingFrame)
        return;
    if (m_rendering) {
        m_pendingFrame = frame;
        return;
    }
    const QSize pixels = pixelSize();
    if (pixels.isEmpty()) {
        // Not laid out yet: the resize renders it.
        m_pendingFrame = frame;
        return;
    }
    m_pendingFrame.reset();
    m_requestedFrame = frame;
    m_rendering = true;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, frame] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        onFrame(frame, image);
    });
    // The clip is shared with the job, so a widget that goes away mid-render frees nothing in use.
    watcher->setFuture(QtConcurrent::run(
        [clip = m_clip, frame, pixels, tint = m_tint] { return clip->render(frame, pixels, tint); }));
}

void GatedLottie::onFrame(std::size_t frame, const QImage &image)
{
    // Cleared first, or the requestFrame calls below would only park their frame as pending.
    m_rendering = false;
    m_image = image;
    m_image.setDevicePixelRatio(devicePixelRatioF());
    m_shownFrame = frame;
    ++m_framesRendered;
    update();
    emit frameRendered();
    const std::optional<std::size_t> next = m_pendingFrame;
    m_pendingFrame.reset();
    // A resize during the render makes this picture the wrong size: draw it again.
    const bool stale = !pixelSize().isEmpty() && m_image.size() != pixelSize();
    if (stale) {
        m_requestedFrame.reset();
        requestFrame(next.value_or(frame));
    } else if (next && *next != frame) {
        requestFrame(*next);
    }
}

void GatedLottie::resizeEvent(QResizeEvent *)
{
    if (!m_clip || (!m_image.isNull() && m_image.size() == pixelSize() && !m_pendingFrame))
        return;
    // A frame that waited for a size goes first, then the one on screen, then the loop's current
    // position.
    const std::size_t frame = m_pendingFrame.value_or(m_shownFrame.value_or(m_clip->frameAt(progress(), m_frameRate)));
    m_requestedFrame.reset();
    m_pendingFrame.reset();
    requestFrame(frame);
}

void GatedLottie::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture keeps its own logical size, centred, until one for the new box arrives: 200
    // pixels at ratio 2 cover 100, leaving 25 on each side of a width of 150.
    const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    const QRectF box(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), logical);
    painter.drawImage(box, m_image);
}

} // namespace kestrevan
