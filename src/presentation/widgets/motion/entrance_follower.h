#pragma once

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <optional>

class QEvent;
class QWidget;

namespace kestrevan {

class PageEntrance;

// Follows the entrance generation of the tab a view sits in, for views that play their entrance
// when they first appear and again on every new generation (reveals, counters). The owner passes
// its events through `handle`. When the owner is first shown the follower finds the nearest
// `PageEntrance` above it and records its generation; whenever the owner is shown again or moves
// to another parent it looks for the entrance again. Every generation that differs from the one
// recorded last is recorded and reported.
class EntranceFollower final {
public:
    // `onFirstShown` runs once, after the first generation is recorded; `onGenerationChanged` on
    // every later change, with the new generation recorded. Both run on `owner`'s thread.
    EntranceFollower(QWidget *owner, std::function<void()> onFirstShown,
                     std::function<void()> onGenerationChanged);
    ~EntranceFollower();

    EntranceFollower(const EntranceFollower &) = delete;
    EntranceFollower &operator=(const EntranceFollower &) = delete;

    // Call from the owner's `event`, after its base class has handled the event.
    void handle(const QEvent *event);

    // Whether the owner has been shown and the first generation recorded.
    bool hasResolved() const { return m_resolved; }
    // The generation recorded last; none outside any tab.
    std::optional<int> recordedGeneration() const { return m_generation; }
    PageEntrance *entrance() const;

private:
    void resolveFirst();
    void follow();
    void watch(PageEntrance *entrance);
    void readGeneration();

    QWidget *m_owner;
    std::function<void()> m_onFirstShown;
    std::function<void()> m_onGenerationChanged;
    bool m_resolved = false;
    std::optional<int> m_generation;
    QPointer<PageEntrance> m_entrance;
    QMetaObject::Connection m_connection;
};

} // namespace kestrevan
