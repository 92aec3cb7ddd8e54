/*
 * Shows one figure as a column of label, value and optional detail over a rounded fill. setContent
 * refreshes the existing texts, while the value's colour comes from a callback that reads the
 * stored tone. The size hint joins the fixed width with the height the layout needs at that width.
 */
#include "presentation/screens/performance_monitor/kit/perf_stat_tile.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/perf_monitor_styles.h"
#include "presentation/screens/performance_monitor/kit/perf_table.h"
#include "presentation/widgets/display/display_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan::perf_monitor {

PerfStatTile::PerfStatTile(QWidget *parent) : QWidget(parent)
{
    m_label = new DisplayText(QString(), [] { return AppTextStyles::small().withColor(perfMonitorStyle().muted); });
    m_value = new DisplayText(QString(), [this] {
        return AppTextStyles::numberLg().withColor(perfToneColor(m_tone, perfMonitorStyle().value));
    });
    m_detail = new DisplayText(QString(), [] { return AppTextStyles::small(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(m_value);
    layout->addWidget(m_detail);
    layout->addStretch(1);
    setFixedWidth(kDefaultWidth);
}

void PerfStatTile::setContent(const QString &label, const QString &value, const std::optional<QString> &detail,
                              PerfTone tone, double width)
{
    // The tone is stored before the repaint is requested, so the style callback sees the new one.
    // A change of tone can come with an unchanged value text, hence the explicit update.
    if (tone != m_tone) {
        m_tone = tone;
        m_value->update();
    }
    m_label->setText(label);
    m_value->setText(value);
    m_detail->setText(detail.value_or(QString()));
    m_detail->setVisible(detail.has_value());
    // The fraction is dropped: 190.7 becomes 190.
    setFixedWidth(int(width));
}

QSize PerfStatTile::sizeHint() const
{
    // setFixedWidth sets the minimum and maximum width alike, so the maximum is the tile's width
    // even before a layout has sized it.
    const int w = maximumWidth();
    return {w, layout()->heightForWidth(w)};
}

void PerfStatTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(perfMonitorStyle().tileFill));
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
}

} // namespace kestrevan::perf_monitor
