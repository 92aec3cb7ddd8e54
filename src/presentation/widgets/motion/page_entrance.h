#pragma once

#include "presentation/widgets/motion/single_child_host.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <optional>

namespace kestrevan {

// An entrance generation for everything below it. Reveals and counters inside read it when they
// first appear and replay their entrance whenever it changes.
class PageEntrance : public SingleChildHost {
    Q_OBJECT

public:
    explicit PageEntrance(QWidget *child, int generation = 0, QWidget *parent = nullptr);

    int generation() const { return m_generation; }
    // Notifies only when the generation really changes.
    void setGeneration(int generation);

    // The nearest entrance above `context` (not `context` itself), if any.
    static PageEntrance *of(const QWidget *context);
    // Its generation, or none when there is no entrance above `context`.
    static std::optional<int> generationOf(const QWidget *context);

signals:
    void generationChanged(int generation);

private:
    int m_generation;
};

// The tab shell wrapper: each switch to a main tab gives that tab a new entrance generation
// (the previous one plus one; a tab without an entry counts as 0). The tab shown first keeps no
// entry until the user leaves it and comes back.
class MainTabEntrances : public SingleChildHost {
    Q_OBJECT

public:
    MainTabEntrances(QWidget *shell, int currentIndex, QWidget *parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    // A new current tab; the same index changes nothing.
    void setCurrentIndex(int index);

    // A copy of the map from tab index to generation.
    QHash<int, int> generations() const { return m_generations; }

    // The nearest tab shell wrapper above `context`, if any.
    static MainTabEntrances *of(const QWidget *context);

signals:
    // The map changed (an entry was added or a value differs).
    void generationsChanged();

private:
    int m_currentIndex;
    QHash<int, int> m_generations;
};

// One tab's root: an entrance whose generation is the tab shell's entry for `tabIndex` (0 when
// there is no entry or no shell above).
class PageEntranceBranch : public PageEntrance {
    Q_OBJECT

public:
    PageEntranceBranch(int tabIndex, QWidget *root, QWidget *parent = nullptr);

    int tabIndex() const { return m_tabIndex; }

protected:
    bool event(QEvent *event) override;

private:
    // Finds the shell above (it may arrive later, when the branch is placed) and follows it.
    void resolveScope();
    void readScope();

    int m_tabIndex;
    QPointer<MainTabEntrances> m_scope;
    QMetaObject::Connection m_scopeConnection;
};

} // namespace kestrevan
