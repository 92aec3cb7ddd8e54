#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

// A routed screen that needs the application root. The router builds a screen before placing it
// under the root view, so the host builds the real screen once it is placed (or first shown),
// from the providers found above it then.
class RouteHost final : public QWidget {
public:
    // Returns the screen for the host's place in the tree, or none while what it needs is missing.
    using Build = std::function<QWidget *(QWidget *host)>;

    explicit RouteHost(Build build);

    QWidget *screen() const { return m_screen; }

protected:
    bool event(QEvent *event) override;

private:
    Build m_build;
    QWidget *m_screen = nullptr;
};

} // namespace kestrevan
