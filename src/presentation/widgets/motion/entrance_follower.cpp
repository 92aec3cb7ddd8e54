#include "presentation/widgets/motion/entrance_follower.h"

#include "presentation/widgets/motion/page_entrance.h"

#include <QEvent>

namespace kestrevan {

EntranceFollower::EntranceFollower(QWidget *owner, std::function<void()> onFirstShown,
                                   std::function<void()> onGenerationChanged)
    : m_owner(owner), m_onFirstShown(std::move(onFirstShown)),
      m_onGenerationChanged(std::move(onGenerationChanged))
{
}

EntranceFollower::~EntranceFollower()
{
    QObject::disconnect(m_connection);
}

PageEntrance *EntranceFollower::entrance() const
{
    return m_entrance;
}

void EntranceFollower::handle(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (!m_resolved)
            resolveFirst();
        else
            follow();
        break;
    case QEvent::ParentChange:
        // Before the first show there is nothing to follow yet: that show looks it up.
        if (m_resolved)
            follow();
        break;
    default:
        break;
    }
}

void EntranceFollower::resolveFirst()
{
    m_resolved = true;
    watch(PageEntrance::of(m_owner));
    m_generation = PageEntrance::generationOf(m_owner);
    if (m_onFirstShown)
        m_onFirstShown();
}

void EntranceFollower::follow()
{
    // A move may have put the owner under another tab.
    PageEntrance *entrance = PageEntrance::of(m_owner);
    if (entrance != m_entrance)
        watch(entrance);
    readGeneration();
}

void EntranceFollower::watch(PageEntrance *entrance)
{
    QObject::disconnect(m_connection);
    m_entrance = entrance;
    if (entrance)
        m_connection = QObject::connect(entrance, &PageEntrance::generationChanged, m_owner,
                                        [this] { readGeneration(); });
}

void EntranceFollower::readGeneration()
{
    const std::optional<int> generation =
        m_entrance ? std::optional<int>(m_entrance->generation()) : std::nullopt;
    if (generation == m_generation)
        return;
    m_generation = generation;
    if (m_onGenerationChanged)
        m_onGenerationChanged();
}

} // namespace kestrevan
