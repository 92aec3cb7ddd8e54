#include "presentation/screens/root/app_scale_shell.h"

#include "core/theme/ui_scale.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/widgets/common/responsive_wrapper.h"

#include <QResizeEvent>

namespace kestrevan {

AppScaleShell::AppScaleShell(UiScaleController &controller, QWidget *child, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_responsive(new ResponsiveWrapper(child, this))
{
    m_scope.zoom = controller.value();
    connect(&controller, &UiScaleController::valueChanged, this, [this](double value) {
        m_scope.zoom = value;
        build();
        emit scopeChanged();
    });
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, &AppScaleShell::relayoutSubtree);
}

AppScaleShell::~AppScaleShell()
{
    // The views below go first: the change of units would have them rebuild themselves inside a
    // window that is being taken down.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    UiScale &scale = UiScale::instance();
    scale.apply(scale.layoutSize(), 1);
}

QSizeF AppScaleShell::layoutBoxSize() const
{
    return QSizeF(size()) / m_zoom;
}

RootMediaData AppScaleShell::mediaData() const
{
    return rootMediaDataFor(QSizeF(size()), devicePixelRatioF(), std::nullopt, m_scope);
}

std::optional<UiScaleScope> AppScaleShell::maybeOf(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget())
        if (const auto *shell = qobject_cast<const AppScaleShell *>(w))
            return shell->scope();
    return std::nullopt;
}

void AppScaleShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    build();
}

void AppScaleShell::build()
{
    const QSizeF windowSize(size());
    if (windowSize.isEmpty())
        return;
    m_zoom = m_scope.zoomFor(windowSize);
    // The scaler's own units change only with its capped size; the zoom multiplies them.
    UiScale::instance().apply(UiScale::scalerSizeFor(windowSize), m_zoom);
    m_responsive->setGeometry(rect());
}

void AppScaleShell::relayoutSubtree()
{
    // Sizes, fonts and spacings are read from the units when a widget lays itself out or paints.
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        widget->updateGeometry();
        widget->update();
    }
}

} // namespace kestrevan
