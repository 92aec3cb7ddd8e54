/*
 * Turns a selection change into a timed travel and tells each segment how much of it is filled and
 * what its label should show. select fixes the endpoints and shape of the travel, the controller
 * then runs from 0 to 1 and emits changed, and hops, spans and cues are computed on demand from
 * its value, with nothing stored per segment. SweepCueBuilder is the listening side: it compares
 * cues on each change and calls its builder when they differ.
 */
#include "presentation/widgets/motion/sweep_relay.h"

#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstdlib>

namespace kestrevan {

namespace {

// Share of the window a..b that t has passed, held at 0 before it and 1 after it. An empty or
// reversed window becomes a step at a, which also avoids a division by zero.
double phase(double t, double a, double b)
{
    if (b <= a)
        return t < a ? 0.0 : 1.0;
    return std::clamp((t - a) / (b - a), 0.0, 1.0);
}

} // namespace

// Hashes the address that operator== compares. Once the relay is destroyed the QPointer reads
// null, so the hash of a stored slot changes.
size_t qHash(const SweepSlot &slot, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<const void *>(slot.relay.data()), slot.index);
}

size_t qHash(const SweepCue &cue, size_t seed) noexcept
{
    return qHashMulti(seed, cue.covered, cue.landing);
}

SweepRelay::SweepRelay(QObject *parent) : QObject(parent)
{
    m_controller.setOnUpdate([this] {
        if (!m_muted)
            emit changed();
    });
}

SweepRelay::~SweepRelay()
{
    // The callback captures this, so it is detached before stop; muting also keeps
    // onControllerDone from emitting during destruction.
    m_controller.setOnUpdate(nullptr);
    m_muted = true;
    m_controller.stop();
}

// The last hop starts 0.6 × distance shares in and lasts one whole share, so all of them must add
// up to 1. A jump of 2 gives 1 / 2.2 ≈ 0.455.
double SweepRelay::hopShare(int distance)
{
    return 1.0 / (kStepFactor * std::abs(distance) + 1.0);
}

// Hop n starts at n × e. For a distance of 2, s ≈ 0.455 and e ≈ 0.273: the origin empties over
// 0..0.455, the middle segment's leading edge crosses over 0.273..0.727 and its trailing edge over
// 0.727..1, and the destination fills over 0.545..1.
TravelSpan SweepRelay::spanAt(const TravelPlan &plan, int hop, double t)
{
    static const MotionCurve enter = MotionCurves::enter();
    static const MotionCurve accelerate = MotionCurves::standardAccelerate();
    const double s = plan.hopShare;
    const double e = kStepFactor * s;
    const double f = hop * e;
    if (hop == 0) {
        const double leave = accelerate.transform(phase(t, 0.0, s));
        return {plan.originStart + (plan.originEnd - plan.originStart) * leave, plan.originEnd};
    }
    if (hop >= plan.distance) {
        const double fill = enter.transform(phase(t, f, 1.0));
        return {0.0, plan.landingStart + (1.0 - plan.landingStart) * fill};
    }
    // The trailing edge sets off when the leading one arrives, so at f + s the segment is filled
    // from edge to edge.
    return {accelerate.transform(phase(t, f + s, f + s + e)), enter.transform(phase(t, f, f + s))};
}

TravelPlan SweepRelay::plan() const
{
    return {std::abs(m_travelTo - m_travelFrom), m_hopShare, m_originStart, m_originEnd, m_landingStart};
}

// Counts in the direction of travel. Going back from 4 to 1, segment 3 is hop 1 and segment 5
// gives −1, hence none.
std::optional<int> SweepRelay::hopOf(int index) const
{
    if (!isTravelling())
        return std::nullopt;
    const int hop = m_forward ? index - m_travelFrom : m_travelFrom - index;
    if (hop < 0 || hop > std::abs(m_travelTo - m_travelFrom))
        return std::nullopt;
    return hop;
}

std::optional<TravelSpan> SweepRelay::travelSpan(int index) const
{
    const std::optional<int> hop = hopOf(index);
    if (!hop)
        return std::nullopt;
    return spanAt(plan(), *hop, m_controller.value());
}

std::optional<QRectF> SweepRelay::fillRect(int index, QSizeF size) const
{
    const std::optional<TravelSpan> span = travelSpan(index);
    if (!span)
        return std::nullopt;
    // Travel coordinates run backwards on a leftward travel: a span of 0..0.25 is then drawn at
    // 0.75..1 of the width.
    const TravelSpan own = m_forward ? *span : span->mirrored();
    return QRectF(QPointF(own.start * size.width(), 0.0), QPointF(own.end * size.width(), size.height()));
}

SweepCue SweepRelay::cueFor(int index) const
{
    const std::optional<int> hop = hopOf(index);
    if (!hop || *hop == 0)
        return {};
    // The destination reports landing for the whole travel, however little of it is filled yet.
    if (*hop == std::abs(m_travelTo - m_travelFrom))
        return {false, true};
    const TravelSpan span = spanAt(plan(), *hop, m_controller.value());
    return {span.start < 0.5 && span.end > 0.5, false};
}

EdgeDirection SweepRelay::edgeFor(bool selected) const
{
    return selected == m_forward ? EdgeDirection::Left : EdgeDirection::Right;
}

SweepSlot SweepRelay::slot(int index)
{
    return {this, index};
}

// The first call, a repeated index and a move away from a negative index only record the
// selection; a repeat leaves a running travel alone.
void SweepRelay::select(int index, const QWidget *context)
{
    const std::optional<int> old = m_lastIndex;
    m_lastIndex = index;
    if (index >= 0 && old && *old >= 0 && index != *old) {
        // Where the two segments' fills stand now, in their own coordinates (old direction).
        const auto ownSpan = [this](int i) -> std::optional<TravelSpan> {
            const std::optional<TravelSpan> span = travelSpan(i);
            if (!span)
                return std::nullopt;
            return m_forward ? *span : span->mirrored();
        };
        // A segment outside any running travel counts as completely filled. Both spans must be
        // read before m_forward changes, since hopOf and the mirroring depend on it.
        const TravelSpan origin = ownSpan(*old).value_or(TravelSpan{0.0, 1.0});
        const std::optional<TravelSpan> landing = ownSpan(index);
        m_forward = *old < index;

        const int jump = std::abs(index - *old);
        if (jump < 2 || MotionEnvironment::reduced(context) || !MotionEnvironment::foreground()) {
            clearTravel();
            return;
        }
        const auto toTravel = [this](TravelSpan own) { return m_forward ? own : own.mirrored(); };
        // Re-expresses the old fill in the new direction: a segment filled over 0..0.4 when the
        // travel turns back leftward becomes 0.6..1, and leaves from there.
        const TravelSpan o = toTravel(origin);
        m_originStart = o.start;
        m_originEnd = o.end;
        m_landingStart = 0.0;
        if (landing) {
            const TravelSpan l = toTravel(*landing);
            // The destination was already filling from its near edge: continue from there.
            if (l.start <= 0.001)
                m_landingStart = l.end;
        }
        m_travelFrom = *old;
        m_travelTo = index;
        m_hopShare = hopShare(jump);
        ++m_generation;
        // Listeners hear of the new travel at the first tick, never from inside the host's build.
        m_muted = true;
        m_controller.start(0.0, 1.0, kTravelDuration, Easing::linear(), [this] { onControllerDone(); });
        m_muted = false;
        // onControllerDone returns early while muted, so a travel that finishes inside start has
        // to be closed here.
        if (!m_controller.isAnimating()) {
            // Instant animations: the travel ended as it began.
            m_travelFrom = m_travelTo = -1;
            ++m_generation;
        }
        return;
    }
    if (index < 0)
        clearTravel();
}

void SweepRelay::clearTravel()
{
    if (!isTravelling())
        return;
    // The endpoints go first, so a done callback from stop finds no travel. Nothing is emitted, as
    // the caller is in the middle of its own build.
    m_travelFrom = m_travelTo = -1;
    ++m_generation;
    m_muted = true;
    m_controller.stop();
    m_muted = false;
}

void SweepRelay::onControllerDone()
{
    if (m_muted || !isTravelling())
        return;
    // Reset before the signal, so listeners that ask for their cue already get the default one.
    m_travelFrom = m_travelTo = -1;
    ++m_generation;
    emit changed();
}

SweepCueBuilder::SweepCueBuilder(std::optional<SweepSlot> slot, Builder builder, QObject *parent)
    : QObject(parent), m_slot(std::move(slot)), m_builder(std::move(builder))
{
    // Only records the starting cue; the builder first runs on setSlot or on a later cue change.
    subscribe(m_slot ? m_slot->relay.data() : nullptr);
    m_cue = currentCue();
}

SweepCueBuilder::~SweepCueBuilder()
{
    QObject::disconnect(m_connection);
}

void SweepCueBuilder::setSlot(std::optional<SweepSlot> slot)
{
    SweepRelay *relay = slot ? slot->relay.data() : nullptr;
    m_slot = std::move(slot);
    // m_relay is a QPointer, so a destroyed relay compares as null and a new one is subscribed to
    // even at the same address.
    if (relay != m_relay)
        subscribe(relay);
    build();
}

SweepCue SweepCueBuilder::currentCue() const
{
    if (!m_slot || !m_slot->relay)
        return {};
    return m_slot->relay->cueFor(m_slot->index);
}

void SweepCueBuilder::subscribe(SweepRelay *relay)
{
    QObject::disconnect(m_connection);
    m_relay = relay;
    if (relay)
        m_connection = connect(relay, &SweepRelay::changed, this, &SweepCueBuilder::onRelayChanged);
}

void SweepCueBuilder::build()
{
    // Stored before the builder runs, so cue() read from inside it matches the argument.
    m_cue = currentCue();
    ++m_builds;
    if (m_builder)
        m_builder(m_cue);
}

void SweepCueBuilder::onRelayChanged()
{
    if (currentCue() != m_cue)
        build();
}

} // namespace kestrevan
