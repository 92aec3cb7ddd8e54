#pragma once

#include "presentation/screens/root/ui_scale_scope.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class ResponsiveWrapper;
class UiScaleController;

// The outermost layer of the view tree: it draws the application at the UI zoom. From its own
// size S and the controller's zoom it takes the effective zoom a (UiScaleScope::zoomFor) and gives
// the scaler the size UiScale::scalerSizeFor(S) and the zoom a. The application is laid out in a
// box of S ÷ a stretched over S: widgets cannot be stretched, so the child fills S and the stretch
// is in the scaler's units, while the responsive wrapper between them classifies the box's width.
// Whenever the units change, every widget below is asked to lay itself out and paint again.
class AppScaleShell final : public QWidget {
    Q_OBJECT

public:
    AppScaleShell(UiScaleController &controller, QWidget *child, QWidget *parent = nullptr);
    // The units go back to no zoom.
    ~AppScaleShell() override;

    ResponsiveWrapper *responsiveWrapper() const { return m_responsive; }

    // The scope at the last build, and what that build computed.
    UiScaleScope scope() const { return m_scope; }
    double effectiveZoom() const { return m_zoom; }
    QSizeF layoutBoxSize() const;
    // What the screens see of the window. The desktop's text scaling reaches Qt as part of the
    // device pixel ratio, so the screens get none of their own.
    RootMediaData mediaData() const;

    // The scope of the nearest shell above `context` (or `context` itself), or none.
    static std::optional<UiScaleScope> maybeOf(const QWidget *context);

signals:
    // The controller's zoom changed: dependents of the scope build again.
    void scopeChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void relayoutSubtree();

    UiScaleController &m_controller;
    ResponsiveWrapper *m_responsive;
    UiScaleScope m_scope;
    double m_zoom = 1;
};

} // namespace kestrevan
