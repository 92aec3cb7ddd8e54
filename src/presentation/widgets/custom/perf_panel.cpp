/*
 * Builds a padded, rounded background around one child, and the small heading texts that go with
 * it. Padding and gaps go through the zoomed layout helpers, while the panel's corner radius is
 * scaled at each paint.
 */
#include "presentation/widgets/custom/perf_panel.h"

#include "core/theme/color_tokens.h"
#include "core/theme/perf_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/zoomed_layout.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

PerfPanel::PerfPanel(QWidget *child, QMargins padding, std::optional<QRgb> color, QWidget *parent)
    : QWidget(parent), m_child(child), m_color(color.value_or(tokens::surfaceRaised))
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    setZoomedMargins(layout, padding);
    // Adding the child to the layout makes it the panel's child, so the panel deletes it.
    layout->addWidget(child);
}

void PerfPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_color));
    painter.drawRoundedRect(rect(), zoomed(kRadius), zoomed(kRadius));
}

PerfEyebrow::PerfEyebrow(const QString &text, std::optional<QRgb> color, QWidget *parent)
    : DisplayText(
          text.toUpper(),
          [ink = color.value_or(tokens::textMuted)] { return PerfType::eyebrow().withColor(ink); }, Qt::AlignLeft, 1,
          parent)
{
}

// Both texts are created without a parent and get this one when the column takes them in.
PerfPanelHeading::PerfPanelHeading(const QString &eyebrow, const QString &title, QWidget *parent)
    : QWidget(parent), m_eyebrow(new PerfEyebrow(eyebrow)),
      m_title(new DisplayText(title, &PerfType::title, Qt::AlignLeft, 0))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_eyebrow);
    addZoomedSpacing(column, static_cast<int>(kGap));
    column->addWidget(m_title);
}

} // namespace kestrevan
