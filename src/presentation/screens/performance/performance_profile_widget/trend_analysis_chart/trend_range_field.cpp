/*
 * Shows the chosen range in a box and offers the others in a popup list. Activating the field
 * opens or closes the list; activating a row calls back into choose, which closes the list and
 * then reports the value. m_menu tells a list that is still open from one already being closed,
 * and that is how a dismissal is told apart from a pick. Picking does not change the shown text:
 * the owner has to call setSelected for that.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_range_field.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// One row of the list.
class TrendRangeMenuItem final : public PressableWidget {
public:
    TrendRangeMenuItem(QString value, std::function<void(const QString &)> onPick, QWidget *parent)
        : PressableWidget({}, parent), m_style(trendAnalysisChartStyle()), m_value(std::move(value)),
          m_onPick(std::move(onPick))
    {
        setObjectName(QStringLiteral("trend-range-item-") + m_value);
    }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override
    {
        if (states().has(WidgetState::Hovered))
            painter.fillRect(rect, QColor::fromRgba(m_style.menuHover));
        const double pad = zoomed(TrendRangeField::kPaddingHorizontal);
        TextPainter::draw(painter, rect.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, m_value,
                          AppTextStyles::profileDropdownMenuItem().withColor(m_style.menuText));
    }
    void onActivated() override
    {
        // The callback closes the list that owns this row while the row is still handling its
        // activation, which works because closeMenu defers the deletion.
        if (m_onPick)
            m_onPick(m_value);
    }

private:
    TrendAnalysisChartStyle m_style;
    QString m_value;
    std::function<void(const QString &)> m_onPick;
};

} // namespace

TrendRangeField::TrendRangeField(QStringList values, QString selected, OnChanged onChanged, QWidget *parent)
    : PressableWidget({}, parent), m_style(trendAnalysisChartStyle()), m_values(std::move(values)),
      m_selected(std::move(selected)), m_onChanged(std::move(onChanged))
{
    setObjectName(kKey);
    UiScale::follow(this, [this] { setFixedSize(sizeHint()); });
}

TrendRangeField::~TrendRangeField()
{
    if (m_menu)
        m_menu->deleteLater();
}

// Only changes the shown text and repaints; onChanged is not called, so an owner can call this
// from that callback without a loop.
void TrendRangeField::setSelected(const QString &value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    update();
}

QSize TrendRangeField::sizeHint() const
{
    return {zoomedPx(kWidth), zoomedPx(kHeight)};
}

void TrendRangeField::paintContent(QPainter &painter, const QRectF &rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const CutShapeBorder border(CutShapeBorder::kCutDefault, BorderSide{m_style.rangeBorder, 1});
    painter.fillPath(border.outerPath(rect), QColor::fromRgba(m_style.rangeFill));
    border.paint(painter, rect);

    const double pad = zoomed(kPaddingHorizontal);
    const double chevron = zoomed(kChevronWidth);
    // The right inset leaves room for the chevron and a small space: at zoom 1 in a 240 wide field
    // the text runs from 12 to 212 and the chevron from 216 to 228.
    const QRectF text = rect.adjusted(pad, 0, -(pad + chevron + zoomed(4)), 0);
    TextPainter::draw(painter, text, Qt::AlignLeft | Qt::AlignVCenter, m_selected,
                      AppTextStyles::roleCardStatLabel().withColor(m_style.rangeText));
    SvgIcon::paint(painter, QRectF(rect.right() - pad - chevron, rect.center().y() - chevron / 2, chevron, chevron),
                   kChevronIcon, m_style.chevron);
}

void TrendRangeField::onActivated()
{
    if (m_menu)
        closeMenu();
    else
        openMenu();
}

void TrendRangeField::openMenu()
{
    if (m_menu)
        return;
    auto *menu = new TrendRangeMenu(m_values, [this](const QString &value) { choose(value); }, this);
    m_menu = menu;
    // closed is emitted on every hide, also the one closeMenu causes. closeMenu clears m_menu
    // first, so the comparison fails then and a pick reports its value alone, without an extra
    // empty report. When the popup is dismissed from outside, m_menu still points to it, and this
    // handler does the clean-up and reports no value.
    connect(menu, &TrendRangeMenu::closed, this, [this, menu] {
        // Closed without a pick: the dropdown reports no value.
        if (m_menu == menu) {
            m_menu = nullptr;
            menu->deleteLater();
            if (m_onChanged)
                m_onChanged(std::nullopt);
        }
    });
    // A popup is a window of its own and is placed in screen coordinates, here with its top left
    // corner at the field's bottom left.
    menu->move(mapToGlobal(QPoint(0, height())));
    menu->show();
}

void TrendRangeField::closeMenu()
{
    if (!m_menu)
        return;
    TrendRangeMenu *menu = m_menu;
    // Must be cleared before hide(), which emits closed at once; otherwise the handler in openMenu
    // would take this for a dismissal.
    m_menu = nullptr;
    menu->hide();
    menu->deleteLater();
}

void TrendRangeField::choose(const std::optional<QString> &value)
{
    // The list is closed before the callback runs, so an owner that reacts by opening it again
    // gets a new one.
    closeMenu();
    if (m_onChanged)
        m_onChanged(value);
}

TrendRangeMenu::TrendRangeMenu(const QStringList &values, std::function<void(const QString &)> onPick,
                               QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_style(trendAnalysisChartStyle()), m_values(values)
{
    setObjectName(QStringLiteral("trend-range-menu"));
    // Lets the area outside the rounded corners painted in paintEvent show what lies behind the
    // popup.
    setAttribute(Qt::WA_TranslucentBackground);
    const int width = zoomedPx(TrendRangeField::kWidth);
    const int rowHeight = zoomedPx(TrendRangeField::kMenuItemHeight);
    // Four ranges at zoom 1 make 4 × 36 = 144, below the maximum of 200, so the list is just as
    // tall as its rows.
    const int shown = std::min<int>(int(values.size()) * rowHeight, zoomedPx(TrendRangeField::kMenuMaxHeight));
    setFixedSize(width, shown);
    int y = 0;
    for (const QString &value : values) {
        auto *item = new TrendRangeMenuItem(value, onPick, this);
        item->setGeometry(0, y, width, rowHeight);
        m_items.append(item);
        y += rowHeight;
    }
}

QWidget *TrendRangeMenu::item(const QString &value) const
{
    // Rows are created in the order of the values, so one index serves both lists. A repeated
    // value finds its first row, an unknown one gives null.
    const qsizetype i = m_values.indexOf(value);
    return i < 0 ? nullptr : m_items.value(i);
}

void TrendRangeMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    const double radius = zoomed(TrendRangeField::kMenuRadius);
    box.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(box, QColor::fromRgba(m_style.menuFill));
}

void TrendRangeMenu::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit closed();
}

} // namespace kestrevan
