/*
 * Builds and paints a titled block: a title row that can gain a chip, an optional note, and one
 * content widget below. The constructor fixes the order of the layout items, and setNote later
 * finds the gap above the note by its position. setChip and setContent own what they show,
 * deleting the old widget before adding the new one.
 */
#include "presentation/screens/performance_monitor/kit/perf_section.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/perf_monitor_styles.h"
#include "presentation/screens/performance_monitor/kit/perf_chip.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/display/display_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan::perf_monitor {

PerfSection::PerfSection(const QString &title, const std::optional<QString> &note, QWidget *parent) : QWidget(parent)
{
    m_titleRow = new QWidget;
    auto *row = new WrapLayout(8, 4, m_titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignVCenter);
    m_title = new DisplayText(title, [] { return AppTextStyles::title(); });
    row->addWidget(m_title);
    m_note = new DisplayText(note.value_or(QString()), [] { return AppTextStyles::small(); });
    m_note->setVisible(note.has_value());

    auto *layout = new QVBoxLayout(this);
    // The bottom margin is 16 + 24 = 40 px; paintEvent leaves the outer 24 unfilled, so they show
    // as space between blocks.
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding + kMarginBelow);
    layout->setSpacing(0);
    layout->addWidget(m_titleRow);
    // Added even at 0 px, so that item 1 of the layout is a spacer whether or not there is a note.
    layout->addSpacing(note ? 4 : 0);
    layout->addWidget(m_note);
    layout->addSpacing(12);
}

void PerfSection::setContent(QWidget *child)
{
    // Without this check, setting the current content again would delete the very widget being
    // passed in.
    if (m_content == child)
        return;
    delete m_content;
    m_content = child;
    if (child)
        static_cast<QVBoxLayout *>(layout())->addWidget(child);
}

void PerfSection::setChip(const std::optional<QString> &label, QRgb color)
{
    if (m_chip && label && m_chip->label() == *label && m_chip->color() == color)
        return;
    delete m_chip;
    m_chip = nullptr;
    if (label) {
        m_chip = new PerfChip(*label, color);
        m_titleRow->layout()->addWidget(m_chip);
    }
}

void PerfSection::setTitle(const QString &title)
{
    m_title->setText(title);
}

void PerfSection::setNote(const std::optional<QString> &note)
{
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
    // The 4 px above the note goes with it.
    if (auto *gap = layout()->itemAt(1)->spacerItem()) {
        // A spacer resized inside a layout has no effect until that layout is invalidated.
        gap->changeSize(0, note ? 4 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout()->invalidate();
    }
}

void PerfSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(perfMonitorStyle().sectionFill));
    painter.drawRoundedRect(QRectF(0, 0, width(), height() - kMarginBelow), 2, 2);
}

} // namespace kestrevan::perf_monitor
