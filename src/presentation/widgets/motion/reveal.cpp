#include "presentation/widgets/motion/reveal.h"

#include "presentation/widgets/motion/motion_environment.h"

#include <QEvent>
#include <QPainter>
#include <QSet>

namespace kestrevan {

namespace {

QSet<QString> &seenKeys()
{
    static QSet<QString> keys;
    return keys;
}

} // namespace

bool Reveal::seen(const QString &key)
{
    QSet<QString> &keys = seenKeys();
    if (keys.contains(key))
        return true;
    keys.insert(key);
    return false;
}

void Reveal::resetSeenKeysForTesting()
{
    seenKeys().clear();
}

Reveal::Reveal(QWidget *child, RevealOptions options, QWidget *parent)
    : SingleChildHost(child, parent), m_options(std::move(options)),
      m_follower(
          this, [this] { onFirstShown(); }, [this] { onGenerationChanged(); })
{
    // The key is marked even when the reveal does not animate.
    const bool wasSeen = m_options.onceKey && seen(*m_options.onceKey);
    m_atRest = wasSeen || !m_options.animate;
    if (m_atRest)
        entranceController().jumpTo(1.0);
    else
        setChildParked(true); // nothing shows until the entrance decides
}

Reveal::~Reveal()
{
    entranceController().setOnUpdate(nullptr);
    disposeEntranceGuard();
}

double Reveal::opacity() const
{
    const double t = progress();
    return m_curved ? m_curve.transform(t) : t;
}

double Reveal::rise() const
{
    const double t = progress();
    if (!m_curved)
        return t;
    return m_reduced ? 1.0 : m_curve.transform(t);
}

bool Reveal::event(QEvent *event)
{
    const bool handled = SingleChildHost::event(event);
    m_follower.handle(event);
    return handled;
}

void Reveal::onFirstShown()
{
    if (m_atRest) {
        entranceController().jumpTo(1.0);
        entranceChanged();
        return;
    }
    configure(MotionEnvironment::reduced(this));
    runEntrance();
    entranceChanged();
}

void Reveal::onGenerationChanged()
{
    if (!m_options.replay)
        return;
    if (MotionEnvironment::reduced(this)) {
        replayEntrance(true);
        return;
    }
    configure(false);
    replayEntrance(false);
}

void Reveal::configure(bool reduced)
{
    using std::chrono::microseconds;
    const std::chrono::milliseconds effective = reduced ? kReducedDuration : m_options.duration;
    const std::chrono::milliseconds total = m_options.delay + effective;
    setEntranceDuration(total);
    const double totalUs = static_cast<double>(std::chrono::duration_cast<microseconds>(total).count());
    const double delayUs = static_cast<double>(std::chrono::duration_cast<microseconds>(m_options.delay).count());
    const double begin = totalUs > 0 ? delayUs / totalUs : 0.0;
    m_curve = (reduced ? MotionCurves::linear() : MotionCurves::enter()).interval(begin, 1.0);
    m_curved = true;
    m_reduced = reduced;
}

void Reveal::entranceChanged()
{
    const bool entering = progress() < 1.0;
    setChildParked(entering);
    if (entering)
        refreshPicture();
    else
        m_picture = QPixmap();
    update();
}

void Reveal::refreshPicture()
{
    // Nothing to draw while fully transparent (the delay): skip the picture.
    m_picture = opacity() > 0.0 ? renderChild() : QPixmap();
}

void Reveal::paintEvent(QPaintEvent *)
{
    if (!isChildParked() || m_picture.isNull())
        return;
    const double alpha = opacity();
    if (alpha <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(alpha);
    painter.drawPixmap(QPointF(childRestRect().topLeft()) + QPointF(0, offset()), m_picture);
}

} // namespace kestrevan
