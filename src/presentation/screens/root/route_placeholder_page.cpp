/*
 * Draws the route's path as a headline in the middle of a filled page, and sets the headline's
 * style again when the UI units change.
 */
#include "presentation/screens/root/route_placeholder_page.h"

#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

RoutePlaceholderPage::RoutePlaceholderPage(const QString &route, QWidget *parent)
    : QWidget(parent), m_route(route), m_label(new StyledText(route, DsType::headline(), this))
{
    // For the route /login the object name is route:/login, so findChild can pick out one route's
    // page.
    setObjectName(QStringLiteral("route:") + route);
    auto *layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the label vertically centred.
    layout->addStretch();
    layout->addWidget(m_label, 0, Qt::AlignHCenter);
    layout->addStretch();
    // The headline's size follows the UI zoom.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { m_label->setStyle(DsType::headline()); });
}

void RoutePlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(tokens::surfacePage));
}

} // namespace kestrevan
