/*
 * Wraps each child of a list in a Reveal whose start delay grows with its index, and hosts one
 * view that lays the reveals out. The constructor settles the once key first, then wraps, then
 * arranges; setChildren matches the new list against the existing reveals, wraps what is new and
 * arranges again. In the default StartColumn the reveals are Qt children of the view, so they have
 * to leave the old view before it is replaced.
 */
#include "presentation/widgets/motion/reveal_group.h"

#include "presentation/widgets/common/arranged.h"

#include <QEvent>

#include <algorithm>

namespace kestrevan {

namespace {

// The default arrangement: a column as tall as its content on the start edge. A child takes its
// natural width, or the whole width when it asks to expand.
class StartColumn final : public Arranged<QWidget> {
public:
    explicit StartColumn(const QList<Reveal *> &items)
    {
        for (Reveal *item : items) {
            item->setParent(this);
            m_items.append(item);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        for (Reveal *item : items) {
            if (item->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
                policy.setHorizontalPolicy(QSizePolicy::Expanding);
        }
        setSizePolicy(policy);
    }

protected:
    // The widest item.
    int preferredWidth() const override
    {
        int width = 0;
        for (const QPointer<Reveal> &item : m_items) {
            if (item)
                width = std::max(width, item->sizeHint().width());
        }
        return width;
    }

    // Measuring and placing share this walk: with `apply` false nothing moves and only the total
    // height comes back. At width 300 an item with a width hint of 120 gets 120, or 300 if it
    // expands; heights of 20 and 30 put the second item at y 20 and return 50.
    int arrange(int width, bool apply) const override
    {
        int y = 0;
        for (const QPointer<Reveal> &item : m_items) {
            if (!item)
                continue;
            const bool expands = item->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
            const int w = expands ? width : std::min(width, item->sizeHint().width());
            const int h = preferredHeight(item, w);
            if (apply)
                item->setGeometry(0, y, w, h);
            y += h;
        }
        return y;
    }

private:
    // Guarded pointers, because setChildren deletes dropped reveals while the old column still
    // lists them.
    QList<QPointer<Reveal>> m_items;
};

} // namespace

std::optional<std::chrono::milliseconds> RevealGroup::delayFor(int index, std::chrono::milliseconds stagger,
                                                                int maxStaggered,
                                                                std::chrono::milliseconds startDelay)
{
    if (index >= maxStaggered)
        return std::nullopt;
    return startDelay + stagger * index;
}

RevealGroup::RevealGroup(QList<QWidget *> children, RevealGroupOptions options, QWidget *parent)
    : SingleChildHost(nullptr, parent), m_options(std::move(options))
{
    m_atRest = m_options.onceKey && Reveal::seen(*m_options.onceKey);
    for (int i = 0; i < children.size(); ++i)
        m_reveals.append(wrap(children[i], i));
    arrange();
}

Reveal *RevealGroup::wrap(QWidget *child, int index)
{
    return wrapChild(child, index, m_options, m_atRest);
}

Reveal *RevealGroup::wrapChild(QWidget *child, int index, const RevealGroupOptions &options, bool atRest)
{
    const std::optional<std::chrono::milliseconds> delay =
        delayFor(index, options.stagger, options.maxStaggered, options.startDelay);
    // The once key is not passed on: the first child would mark it as seen and so put its siblings
    // at rest. A group at rest turns off `animate` only, while a child past the cap loses `replay`
    // too.
    RevealOptions o;
    o.delay = delay.value_or(std::chrono::milliseconds(0));
    o.distance = options.distance;
    o.duration = options.duration;
    o.animate = !atRest && delay.has_value();
    o.replay = delay.has_value();
    return new Reveal(child, o);
}

void RevealGroup::arrange()
{
    // Reveals that stay are detached first so that replacing the arrangement keeps them.
    for (Reveal *reveal : std::as_const(m_reveals))
        reveal->setParent(nullptr);
    QWidget *view = m_options.layout ? m_options.layout(this, m_reveals) : new StartColumn(m_reveals);
    setChild(view);
}

void RevealGroup::setChildren(QList<QWidget *> children)
{
    QList<Reveal *> next;
    QList<Reveal *> previous = m_reveals;
    for (int i = 0; i < children.size(); ++i) {
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&](Reveal *r) { return r->child() == children[i]; });
        if (kept != previous.end()) {
            next.append(*kept);
            // Erasing invalidates the iterator, so the reveal is copied out first. Whatever
            // remains in `previous` at the end was left out of the new list. A kept reveal also
            // keeps the delay of its former index.
            previous.erase(kept);
        } else {
            next.append(wrap(children[i], i));
        }
    }
    m_reveals = next;
    qDeleteAll(previous); // with the children they wrap
    arrange();
}

} // namespace kestrevan
