#pragma once

#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/entrance_focus_guard.h"
#include "presentation/widgets/motion/entrance_follower.h"
#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/single_child_host.h"

#include <QPixmap>
#include <QString>

#include <chrono>
#include <optional>

namespace kestrevan {

struct RevealOptions {
    // Wait before the fade starts.
    std::chrono::milliseconds delay{0};
    // How far below its place the content starts, in logical pixels.
    double distance = 12.0;
    // Length of the fade and rise after the delay.
    std::chrono::milliseconds duration{320};
    // False shows the content at rest from the start.
    bool animate = true;
    // With a key the entrance plays only the first time a reveal with this key is set up.
    std::optional<QString> onceKey{};
    // Whether a new entrance generation of the enclosing tab plays the entrance again.
    bool replay = true;
};

// One child that fades in while it rises into place, after an optional delay. It plays when it
// first appears (only in the foreground; in the background it is at rest at once), and again
// whenever the entrance generation of its tab changes. Under reduced motion it becomes a short
// linear fade without movement, and a replay shows it at rest at once.
class Reveal : public SingleChildHost, protected EntranceFocusGuard {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{320};
    static constexpr std::chrono::milliseconds kReducedDuration{120};
    static constexpr double kDistance = 12.0;

    explicit Reveal(QWidget *child, RevealOptions options = {}, QWidget *parent = nullptr);
    ~Reveal() override;

    // Marks `key` as seen for the rest of the process; true if it was seen before. The set is
    // shared by reveals, reveal groups and the settings header.
    static bool seen(const QString &key);
    static void resetSeenKeysForTesting();

    const RevealOptions &options() const { return m_options; }
    // Decided once at set-up: a seen once key, or `animate` false.
    bool isAtRest() const { return m_atRest; }
    bool hasResolved() const { return m_follower.hasResolved(); }
    // The entrance generation read last; none outside any tab.
    std::optional<int> recordedGeneration() const { return m_follower.recordedGeneration(); }

    // The entrance controller: 0 hidden and lowered, 1 at rest.
    double progress() const { return entranceController().value(); }
    double opacity() const;
    // 0 lowered by the whole distance, 1 in place.
    double rise() const;
    // How far below its place the content is drawn now.
    // The distance is at zoom 1; the offset is at the UI zoom.
    double offset() const { return zoomed(m_options.distance) * (1.0 - rise()); }
    // Whether the content is painted from pictures (anything short of at rest).
    bool isEntering() const { return isChildParked(); }
    bool isGuardingEntrance() const { return isGuarding(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void entranceChanged() override;

private:
    void onFirstShown();
    void onGenerationChanged();
    void configure(bool reduced);
    void refreshPicture();

    RevealOptions m_options;
    bool m_atRest = false;
    bool m_curved = false;
    bool m_reduced = false;
    MotionCurve m_curve;
    EntranceFollower m_follower;
    QPixmap m_picture;
};

} // namespace kestrevan
