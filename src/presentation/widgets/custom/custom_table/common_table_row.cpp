#include "presentation/widgets/custom/custom_table/common_table_row.h"

#include "core/theme/table_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_table/common_table_widget.h"

#include <QPainter>

namespace kestrevan {

CommonTableRow::CommonTableRow(CommonTableWidget *table, int index, QList<int> flex)
    : Arranged<PressableWidget>(PressableSurfaceParams{.enabled = false}), m_table(table), m_index(index),
      m_cells(this, std::move(flex))
{
    setObjectName(QStringLiteral("common-table-row-%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CommonTableRow::setCells(QList<QWidget *> cells)
{
    m_cells.setCells(std::move(cells));
    updateGeometry();
    arrange(width(), true);
}

bool CommonTableRow::isHovered() const
{
    return m_table && m_table->hoveredRow() == m_index;
}

void CommonTableRow::paintContent(QPainter &painter, const QRectF &rect)
{
    const CommonTableStyle &st = commonTableStyle();
    paintTableRowGround(painter, rect, st.divider, isHovered() ? std::optional<QRgb>(st.hover) : std::nullopt);
}

void CommonTableRow::onActivated()
{
    if (m_table)
        m_table->rowTapped(m_index);
}

void CommonTableRow::enterEvent(QEnterEvent *event)
{
    Arranged<PressableWidget>::enterEvent(event);
    if (m_table)
        m_table->rowEntered(m_index);
}

void CommonTableRow::leaveEvent(QEvent *event)
{
    Arranged<PressableWidget>::leaveEvent(event);
    if (m_table)
        m_table->rowLeft(m_index);
}

CommonTableLoadingRow::CommonTableLoadingRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("common-table-loading-row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
}

QSize CommonTableLoadingRow::sizeHint() const
{
    const CommonTableStyle &st = commonTableStyle();
    return {0, zoomedPx(st.loadingBarHeight + 2 * st.loadingPadding)};
}

QRectF CommonTableLoadingRow::barRect() const
{
    const CommonTableStyle &st = commonTableStyle();
    return {0, zoomed(st.loadingPadding), double(width()), zoomed(st.loadingBarHeight)};
}

void CommonTableLoadingRow::paintEvent(QPaintEvent *)
{
    const CommonTableStyle &st = commonTableStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintTableRowGround(painter, rect(), st.divider, std::nullopt);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(st.hover));
    const double radius = zoomed(st.loadingBarRadius);
    painter.drawRoundedRect(barRect(), radius, radius);
}

} // namespace kestrevan
