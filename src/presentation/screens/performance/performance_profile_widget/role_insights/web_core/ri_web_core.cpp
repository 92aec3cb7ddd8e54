/*
 * Runs the breathing of the core widget and feeds each frame to a PerfCorePainter. The controller
 * advances a linear phase, which is folded into a time from 0 to 1, eased into a breath and handed
 * to the painter; each tick only asks for a repaint. Reduced motion replaces the breath with a
 * fixed value. The mark arrives later from a worker, and until then the core is painted without
 * it.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/ri_web_core.h"

#include "core/theme/ri_web_styles.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/perf_core_metrics.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace kestrevan {

namespace {

// Controller time of a phase: 0 → 1 over the first pass, 1 → 0 over the second.
double riTriangle(double phase)
{
    // Reduces the phase to the range 0 to 2, so 1.3 gives 0.7 and 2.3 gives 0.3.
    const double q = phase - 2 * std::floor(phase / 2);
    return q <= 1 ? q : 2 - q;
}

} // namespace

RiWebCore::RiWebCore(const RiRadarGeometry &geometry, double size, QWidget *parent)
    : QWidget(parent), m_geometry(geometry), m_size(size), m_breathCtrl([this] { update(); }, breathStillT())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWeb(geometry, size);
    setUpForegroundGate();
    ForegroundGateDiagnostics::setBreathProbe(this, [this]() -> std::optional<QString> { return breathState(); });
    loadLogo();
    applyMotionSetting();
}

RiWebCore::~RiWebCore()
{
    // A newer core's reader stays in the slot.
    ForegroundGateDiagnostics::clearBreathProbe(this);
    // The callback is cleared before the stop, so the controller can no longer ask a widget under
    // destruction to repaint.
    m_breathCtrl.setOnUpdate(nullptr);
    m_breathCtrl.stop();
    disposeForegroundGate();
}

void RiWebCore::setWeb(const RiRadarGeometry &geometry, double size)
{
    m_geometry = geometry;
    m_size = size;
    // The widget's side is rounded up so a fractional core is not cut off: 120.4 gives 121. A size
    // that is not positive and finite collapses the widget to 0.
    const int side = std::isfinite(size) && size > 0 ? int(std::ceil(size)) : 0;
    setFixedSize(side, side);
    update();
}

Easing RiWebCore::breathEase()
{
    return Easing::cubicBezier(0.445, 0.05, 0.55, 0.95);
}

double RiWebCore::breathTween(double t)
{
    return kBreathLow + (kBreathHigh - kBreathLow) * breathEase().transform(t);
}

double RiWebCore::breathStillT()
{
    static const double t = [] {
        const Easing ease = breathEase();
        // The goal is 0.65 / 0.85, about 0.765. Halving the interval works because the curve only
        // rises, and 40 halvings narrow it to less than 1e-12.
        const double goal = (PerfCoreMetrics::kStillBreath - kBreathLow) / (kBreathHigh - kBreathLow);
        double lo = 0, hi = 1;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            (ease.transform(mid) < goal ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    }();
    return t;
}

double RiWebCore::breathT() const
{
    return riTriangle(m_breathCtrl.value());
}

double RiWebCore::animationValue() const
{
    return m_still ? PerfCoreMetrics::kStillBreath : breathTween(breathT());
}

QString RiWebCore::breathState() const
{
    if (m_still)
        return QStringLiteral("still");
    return m_breathCtrl.isAnimating() ? QStringLiteral("animating") : QStringLiteral("held");
}

// In the background the breathing is not started here; restartGatedAnimations does that later. The
// repaint is needed because a stopped controller sends no ticks.
void RiWebCore::applyMotionSetting()
{
    m_still = MotionEnvironment::reduced(this);
    if (m_still)
        m_breathCtrl.stop();
    else if (appIsForeground())
        restartGatedAnimations();
    update();
}

void RiWebCore::restartGatedAnimations()
{
    if (m_still || m_breathCtrl.isAnimating())
        return;
    // Resume where the breath was held, in the direction it was going; two passes of the period
    // make one loop.
    const double held = m_breathCtrl.value();
    const double phase = held - 2 * std::floor(held / 2);
    // The range starts and ends at equal points of the triangle wave, so the loop has no jump. A
    // held value of 2.6 repeats from 0.6 to 2.6 over 3.6 seconds.
    m_breathCtrl.repeat(phase, phase + 2, 2 * kBreathPeriod);
}

PerfCorePainter RiWebCore::painter() const
{
    PerfCorePainter core;
    core.geometry = m_geometry;
    core.logo = m_logo;
    core.logoBounds = m_logoBounds;
    core.animation = animationValue();
    core.still = m_still;
    return core;
}

void RiWebCore::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Passes the exact size and not the rounded widget side, so the centre stays at half of
    // m_size.
    painter().paint(p, QSizeF(m_size, m_size));
}

void RiWebCore::changeEvent(QEvent *event)
{
    // The desktop's settings changed: its animation switch may have too.
    if (event->type() == QEvent::ThemeChange)
        applyMotionSetting();
    QWidget::changeEvent(event);
}

void RiWebCore::loadLogo()
{
    // Rasterised on a worker; the watcher dies with the core, so a late result is just dropped.
    auto *watcher = new QFutureWatcher<RiWebCoreLogo>(this);
    connect(watcher, &QFutureWatcher<RiWebCoreLogo>::finished, this, [this, watcher] {
        RiWebCoreLogo loaded = watcher->result();
        watcher->deleteLater();
        if (loaded.raster.isNull())
            qWarning("[RiWebCore] the product mark could not be rasterised");
        // After a failed load the raster is null and the core goes on without a mark, but
        // logoLoaded is still emitted.
        m_logo = std::move(loaded.raster);
        m_logoBounds = loaded.bounds;
        update();
        emit logoLoaded();
    });
    // The future is set after connecting, so a load that finishes at once is not missed.
    watcher->setFuture(QtConcurrent::run(&RiWebCoreLogo::load, riWebCoreStyle().markAsset));
}

} // namespace kestrevan
