#include "presentation/widgets/motion/page_entrance.h"

#include <QEvent>

namespace kestrevan {

namespace {

template <typename T> T *nearestAbove(const QWidget *context)
{
    for (QWidget *w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *found = qobject_cast<T *>(w))
            return found;
    }
    return nullptr;
}

} // namespace

PageEntrance::PageEntrance(QWidget *child, int generation, QWidget *parent)
    : SingleChildHost(child, parent), m_generation(generation)
{
}

void PageEntrance::setGeneration(int generation)
{
    if (generation == m_generation)
        return;
    m_generation = generation;
    emit generationChanged(generation);
}

PageEntrance *PageEntrance::of(const QWidget *context)
{
    return nearestAbove<PageEntrance>(context);
}

std::optional<int> PageEntrance::generationOf(const QWidget *context)
{
    if (const PageEntrance *entrance = of(context))
        return entrance->generation();
    return std::nullopt;
}

MainTabEntrances::MainTabEntrances(QWidget *shell, int currentIndex, QWidget *parent)
    : SingleChildHost(shell, parent), m_currentIndex(currentIndex)
{
}

void MainTabEntrances::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    m_generations.insert(index, m_generations.value(index, 0) + 1);
    emit generationsChanged();
}

MainTabEntrances *MainTabEntrances::of(const QWidget *context)
{
    return nearestAbove<MainTabEntrances>(context);
}

PageEntranceBranch::PageEntranceBranch(int tabIndex, QWidget *root, QWidget *parent)
    : PageEntrance(root, 0, parent), m_tabIndex(tabIndex)
{
    resolveScope();
}

bool PageEntranceBranch::event(QEvent *event)
{
    const bool handled = PageEntrance::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        resolveScope();
    return handled;
}

void PageEntranceBranch::resolveScope()
{
    MainTabEntrances *scope = MainTabEntrances::of(this);
    if (scope != m_scope) {
        QObject::disconnect(m_scopeConnection);
        m_scope = scope;
        if (scope)
            m_scopeConnection =
                connect(scope, &MainTabEntrances::generationsChanged, this, &PageEntranceBranch::readScope);
    }
    readScope();
}

void PageEntranceBranch::readScope()
{
    setGeneration(m_scope ? m_scope->generations().value(m_tabIndex, 0) : 0);
}

} // namespace kestrevan
