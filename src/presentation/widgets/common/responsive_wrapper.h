#pragma once

#include "core/utils/responsive_util.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

// Placed once near the root of the view tree: lays its child out over its whole box, remembers
// every layout size in ResponsiveUtil and publishes the width class to its descendants. Sizes are
// those of the layout box: the widget's own divided by the UI zoom. The class change signal fires
// only when the class changes, not on every width change.
class ResponsiveWrapper : public QWidget {
    Q_OBJECT

public:
    explicit ResponsiveWrapper(QWidget *child = nullptr, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // None until the first layout.
    std::optional<ResponsiveBreakpoint> breakpoint() const { return m_breakpoint; }

    // The nearest wrapper above `context`, or nullptr. Connect to its breakpointChanged to be
    // told when the class changes.
    static ResponsiveWrapper *nearest(const QWidget *context);
    // The class the nearest wrapper above `context` publishes, or none.
    static std::optional<ResponsiveBreakpoint> maybeBreakpointOf(const QWidget *context);

signals:
    void breakpointChanged(kestrevan::ResponsiveBreakpoint breakpoint);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void classify();

    QPointer<QWidget> m_child;
    std::optional<ResponsiveBreakpoint> m_breakpoint;
};

} // namespace kestrevan
