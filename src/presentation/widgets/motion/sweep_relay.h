#pragma once

#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/select_sweep_direction.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace kestrevan {

class SweepRelay;

// One segment of one relay. Equal when both the relay and the index are equal.
struct SweepSlot {
    QPointer<SweepRelay> relay;
    int index = -1;

    friend bool operator==(const SweepSlot &a, const SweepSlot &b)
    {
        return a.relay.data() == b.relay.data() && a.index == b.index;
    }
};
size_t qHash(const SweepSlot &slot, size_t seed = 0) noexcept;

// What a segment's label needs to know of a running travel: whether the travelling fill covers
// its middle now, and whether it is the travel's destination.
struct SweepCue {
    bool covered = false;
    bool landing = false;

    friend bool operator==(const SweepCue &, const SweepCue &) = default;
};
size_t qHash(const SweepCue &cue, size_t seed = 0) noexcept;

// A span of a segment, 0..1 across it. In travel coordinates 0 is the edge facing the origin of
// the travel and 1 the edge facing its destination.
struct TravelSpan {
    double start = 0.0;
    double end = 1.0;

    // The same span seen from the other side: (1 − end, 1 − start).
    TravelSpan mirrored() const { return {1.0 - end, 1.0 - start}; }

    friend bool operator==(const TravelSpan &, const TravelSpan &) = default;
};

// The shape of one travel: its length in segments, the share of the travel one hop's edge takes,
// where the origin's fill stood when it began and where the destination's fill starts growing.
struct TravelPlan {
    int distance = 0;
    double hopShare = 1.0;
    double originStart = 0.0;
    double originEnd = 1.0;
    double landingStart = 0.0;
};

// Coordinates the segments of one segmented control so that a jump over two or more segments
// becomes a single 320 ms travel: the origin's fill leaves toward the destination, the fill's
// leading and trailing edges cross each segment in between, hop by hop, and the destination fills
// from its near edge during the last hop share of the travel.
//
// Host protocol: create the relay with the control; at the start of every build (each time the
// selection may have changed) call `select` with the current index; give segment i the slot from
// `slot(i)` and the edge from `edgeFor`; let each label follow its cue through a `SweepCueBuilder`.
class SweepRelay final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTravelDuration{320};
    // One hop starts this share of a hop share after the previous one.
    static constexpr double kStepFactor = 0.6;

    explicit SweepRelay(QObject *parent = nullptr);
    ~SweepRelay() override;

    // Records the selection and starts or clears a travel. A travel starts only for a jump of
    // two or more segments, without reduced motion and in the foreground.
    void select(int index, const QWidget *context = nullptr);

    SweepSlot slot(int index);
    // Left when `selected` equals the relay's forward flag, else right.
    EdgeDirection edgeFor(bool selected) const;
    SweepCue cueFor(int index) const;
    // The rectangle the travelling fill covers in segment `index` of `size`; none when the
    // segment takes no part in a running travel.
    std::optional<QRectF> fillRect(int index, QSizeF size) const;
    // The segment's span now, in travel coordinates; none without a hop.
    std::optional<TravelSpan> travelSpan(int index) const;
    // 0 for the origin … distance for the destination; none outside the travel.
    std::optional<int> hopOf(int index) const;

    std::optional<int> lastIndex() const { return m_lastIndex; }
    bool forward() const { return m_forward; }
    int generation() const { return m_generation; }
    int travelFrom() const { return m_travelFrom; }
    int travelTo() const { return m_travelTo; }
    bool isTravelling() const { return m_travelFrom >= 0; }
    TravelPlan plan() const;
    // The travel controller, 0..1.
    double progress() const { return m_controller.value(); }

    // 1 / (0.6 × distance + 1).
    static double hopShare(int distance);
    // The span of hop `hop` at controller value t, in travel coordinates.
    static TravelSpan spanAt(const TravelPlan &plan, int hop, double t);

signals:
    void changed();

private:
    void clearTravel();
    void onControllerDone();

    AnimationValue m_controller;
    std::optional<int> m_lastIndex;
    bool m_forward = true;
    bool m_muted = false;
    int m_generation = 0;
    int m_travelFrom = -1;
    int m_travelTo = -1;
    double m_hopShare = 1.0;
    double m_originStart = 0.0;
    double m_originEnd = 1.0;
    double m_landingStart = 0.0;
};

// Follows the cue of one slot and asks for a rebuild only when the cue changes, which happens a
// few times per travel; every configuration (`setSlot`) rebuilds with the current cue.
class SweepCueBuilder final : public QObject {
    Q_OBJECT

public:
    using Builder = std::function<void(const SweepCue &cue)>;

    SweepCueBuilder(std::optional<SweepSlot> slot, Builder builder, QObject *parent = nullptr);
    ~SweepCueBuilder() override;

    // A new configuration: follows the slot's relay (switching relays if it differs) and rebuilds.
    void setSlot(std::optional<SweepSlot> slot);
    const std::optional<SweepSlot> &slot() const { return m_slot; }

    // The cue the last build used.
    SweepCue cue() const { return m_cue; }
    // The cue of the slot right now ((false, false) without a slot).
    SweepCue currentCue() const;
    int buildCount() const { return m_builds; }

private:
    void subscribe(SweepRelay *relay);
    void build();
    void onRelayChanged();

    std::optional<SweepSlot> m_slot;
    Builder m_builder;
    SweepCue m_cue;
    QPointer<SweepRelay> m_relay;
    QMetaObject::Connection m_connection;
    int m_builds = 0;
};

} // namespace kestrevan
