#pragma once

#include "presentation/widgets/motion/reveal.h"

#include <QList>

#include <functional>

namespace kestrevan {

struct RevealGroupOptions {
    // Delay step between consecutive children.
    std::chrono::milliseconds stagger{40};
    // Children at this index or later are not animated (and never replay).
    int maxStaggered = 8;
    // Delay of the first child.
    std::chrono::milliseconds startDelay{0};
    double distance = 12.0;
    std::chrono::milliseconds duration{320};
    // With a key the group animates only the first time a group with this key is set up.
    std::optional<QString> onceKey{};
    // Arranges the wrapped children into one view (taken over). None: a column as tall as its
    // content, children at their natural width on the start edge (full width if they expand).
    std::function<QWidget *(QWidget *context, const QList<Reveal *> &wrapped)> layout{};
};

// A list of children, each in its own reveal, staggered by a fixed step and capped after a number
// of children: with the defaults children 0 to 7 start at 0, 40, … 280 ms and the rest stand at
// rest at once.
class RevealGroup : public SingleChildHost {
    Q_OBJECT

public:
    explicit RevealGroup(QList<QWidget *> children, RevealGroupOptions options = {}, QWidget *parent = nullptr);

    // The delay of child `index`: none at or past `maxStaggered`, else startDelay + stagger × index.
    static std::optional<std::chrono::milliseconds> delayFor(int index,
                                                             std::chrono::milliseconds stagger = std::chrono::milliseconds(40),
                                                             int maxStaggered = 8,
                                                             std::chrono::milliseconds startDelay = std::chrono::milliseconds(0));

    // The reveal that a group with `options` gives its child `index`; `atRest` is the group's
    // verdict on its once key. For lists that make their children only as they come into view.
    static Reveal *wrapChild(QWidget *child, int index, const RevealGroupOptions &options, bool atRest);

    // Decided once at set-up: the group's once key was already seen.
    bool isAtRest() const { return m_atRest; }
    const RevealGroupOptions &options() const { return m_options; }
    const QList<Reveal *> &reveals() const { return m_reveals; }
    Reveal *revealAt(int index) const { return m_reveals.value(index); }

    // A new list: a child already in the group keeps its reveal and its entrance state; a new
    // child gets a new reveal for its index. Children left out are deleted.
    void setChildren(QList<QWidget *> children);

private:
    Reveal *wrap(QWidget *child, int index);
    void arrange();

    RevealGroupOptions m_options;
    bool m_atRest = false;
    QList<Reveal *> m_reveals;
};

} // namespace kestrevan
