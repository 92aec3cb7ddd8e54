#pragma once

#include "presentation/widgets/motion/cross_fade_switcher.h"

namespace kestrevan {

// Cross-fades between successive children, the new one rising slightly into place after the old
// one has faded. Under full motion the incoming child waits 120 ms (exactly while the old one
// fades out on the flipped standard-accelerate curve), then fades and rises in over 220 ms on the
// entrance curve; under reduced motion both fade linearly over 120 ms without movement; in the
// background the child is replaced at once.
class SwapContent : public CrossFadeSwitcher {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kIncomingDuration{340};
    static constexpr std::chrono::milliseconds kOutgoingDuration{120};
    static constexpr std::chrono::milliseconds kReducedDuration{120};
    static constexpr double kDistance = 8.0;

    explicit SwapContent(QWidget *child, const QString &key = {}, double distance = kDistance,
                         Qt::Alignment alignment = Qt::AlignTop | Qt::AlignLeft, QWidget *parent = nullptr);

    // The transition a swap uses now, for the current motion setting and lifecycle.
    static SwitchTransition transitionFor(bool reduced, bool foreground, double distance);

    // Shows `child` (taken over). The same key (or the same widget, without keys) counts as the
    // same child and swaps without a transition.
    void setChild(QWidget *child, const QString &key = {});

    double distance() const { return m_distance; }

private:
    double m_distance;
};

} // namespace kestrevan
