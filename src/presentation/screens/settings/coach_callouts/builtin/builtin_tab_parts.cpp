/*
 * Builds two widgets of a settings tab: a panel with three figures, and a bar that counts staged
 * changes and offers to discard or save them. Both take their content at construction and have no
 * setters, so a new figure, a new count or a started save needs a new widget. The panel's layout
 * leaves a thin gap between cells and the painting fills those gaps with dividers, so the spacing
 * and the painting must change together.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_tab_parts.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace kestrevan {

namespace {

// One line, cut with an ellipsis when the cell is narrow.
class SummaryCaption final : public StyledText {
public:
    using StyledText::StyledText;

    // A minimum width of zero lets the layout squeeze the caption below the width of its text;
    // paintEvent() then cuts what does not fit.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetricsF metrics(style().font());
        // Only the drawn string is cut: text() keeps the whole caption, so a wider cell shows more
        // of it.
        TextPainter::draw(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(text(), Qt::ElideRight, width()), style());
    }
};

} // namespace

SummaryStrip::SummaryStrip(std::array<Figure, 3> figures, QWidget *parent) : QWidget(parent)
{
    setObjectName(kKey);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(zoomedPx(1));
    for (int i = 0; i < int(figures.size()); ++i) {
        auto *cell = new QWidget(this);
        // Ignoring the content's width and giving each cell the same stretch keeps the columns
        // equal whatever they say. Unzoomed, a strip 302 wide has two gaps of 1 and three cells of
        // 100.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(cell);
        setZoomedMargins(column, QMargins(kPaddingHorizontal, kPaddingVertical, kPaddingHorizontal, kPaddingVertical));
        column->setSpacing(0);
        auto *value = new StyledText(QString::number(figures[i].value));
        value->setObjectName(CalloutSummaryKeys::value(i));
        value->followStyle([] { return AppTextStyles::numberXl().withColor(builtinCalloutStyle().summaryValue); });
        column->addWidget(value);
        addZoomedSpacing(column, kCaptionGap);
        auto *caption = new SummaryCaption(figures[i].caption);
        caption->followStyle(&AppTextStyles::small);
        column->addWidget(caption);
        row->addWidget(cell, 1);
        m_cells.append(cell);
        m_values.append(value);
        m_captions.append(caption);
    }
}

// Reads the cells' geometry, so it is right only once the layout has run. In a strip 302 wide the
// cells start at 0, 101 and 202, which puts the dividers at 100 and 201.
QList<int> SummaryStrip::dividerPositions() const
{
    QList<int> positions;
    for (qsizetype i = 1; i < m_cells.size(); ++i)
        positions.append(m_cells[i]->geometry().left() - zoomedPx(1));
    return positions;
}

void SummaryStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const double radius = zoomed(m_style.summaryRadius);
    panel.addRoundedRect(rect(), radius, radius);
    painter.fillPath(panel, QColor::fromRgba(m_style.summaryFill));
    // The rounded corners need smoothing; the dividers are plain pixel columns and stay sharp
    // without it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const int x : dividerPositions())
        painter.fillRect(QRect(x, 0, zoomedPx(1), height()), QColor::fromRgba(m_style.summaryDivider));
}

// While a save runs both buttons get an empty callback, so neither a discard nor a second save can
// start from here.
SaveBar::SaveBar(int count, bool saving, std::function<void()> onDiscard, std::function<void()> onSave,
                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kKey);
    m_message = new StyledText(message(count), {}, this);
    m_message->setObjectName(QStringLiteral("callouts-save-bar-message"));
    m_message->followStyle(&AppTextStyles::small);
    // The message gives up its width first, so a narrow bar keeps both buttons whole.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_discard = calloutTextButton(QStringLiteral("Discard"), saving ? nullptr : std::move(onDiscard), false,
                                  ButtonSize::Medium, this);
    m_discard->setObjectName(QStringLiteral("callouts-discard"));
    m_save = CustomButton::primary(saving ? nullptr : std::move(onSave),
                                   {.text = saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save changes")},
                                   this);
    m_save->setObjectName(QStringLiteral("callouts-save"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    row->addWidget(m_discard);
    addZoomedSpacing(row, kButtonGap);
    row->addWidget(m_save);
}

// Only a count of 1 drops the plural: 1 gives "1 unsaved change", while 0 and 2 give "changes".
QString SaveBar::message(int count)
{
    return QString::number(count) + QStringLiteral(" unsaved change") + (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" across all roles. Nothing is applied until you save.");
}

} // namespace kestrevan
