/*
 * Stacks a title row and an optional child inside an inset, painted on the scorecard surface.
 * heightForWidth() adds up the same insets and gap that place() uses, so the two must change
 * together. Resizes and zoom changes both end in place().
 */
#include "presentation/widgets/pga_v3/scorecard/sc_card.h"

#include "core/theme/sc_scorecard_style.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"

#include <QPainter>

#include <algorithm>

namespace kestrevan {

ScCard::ScCard(const QString &title, const std::optional<QString> &tooltip, QWidget *child, QWidget *parent)
    : QWidget(parent), m_header(scTitleRow(title, tooltip, this)), m_child(child)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // setParent() hides a widget, so show() is needed for the child to appear with the card.
    if (m_child) {
        m_child->setParent(this);
        m_child->show();
    }
    // A new zoom may leave the card's size as it was and bring no resize event, so place() is
    // called directly.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        place();
    });
}

QSize ScCard::sizeHint() const
{
    const int inset = zoomedPx(kInset);
    const QSize header = m_header->sizeHint();
    const QSize child = m_child ? m_child->sizeHint() : QSize(0, 0);
    const int width = std::max(header.width(), child.width()) + 2 * inset;
    return {width, heightForWidth(width)};
}

QSize ScCard::minimumSizeHint() const
{
    const int inset = zoomedPx(kInset);
    return {2 * inset, 2 * inset + m_header->sizeHint().height()};
}

int ScCard::heightForWidth(int width) const
{
    const int inset = zoomedPx(kInset);
    const int inner = std::max(0, width - 2 * inset);
    // The gap belongs to the child: without one, the card is just the header between its insets.
    const int child = m_child ? zoomedPx(kHeaderGap) + pgaV3HeightFor(m_child, inner) : 0;
    return 2 * inset + m_header->sizeHint().height() + child;
}

void ScCard::resizeEvent(QResizeEvent *)
{
    place();
}

void ScCard::place()
{
    const int inset = zoomedPx(kInset);
    const int inner = std::max(0, width() - 2 * inset);
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(inset, inset, inner, headerHeight);
    if (m_child) {
        const int top = inset + headerHeight + zoomedPx(kHeaderGap);
        // The child gets all the height left, not its preferred height, so a card taller than it
        // asked for stretches its child; a card too short gives 0 rather than a negative height.
        m_child->setGeometry(inset, top, inner, std::max(0, height() - inset - top));
    }
}

void ScCard::paintEvent(QPaintEvent *)
{
    const ScScorecardStyle &st = scScorecardStyle();
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), st.surfaceFill, st.surfaceBorder, st.radius);
}

} // namespace kestrevan
