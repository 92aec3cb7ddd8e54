#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "presentation/widgets/motion/animation_ticker.h"

#include <QResizeEvent>

namespace kestrevan::gallery {

ComponentsPage::ComponentsPage(QString title, QWidget *parent) : ThemePage(parent), m_title(std::move(title))
{
    // A still picture: every transition shows where it ends.
    AnimationTicker::setInstant(true);
}

void ComponentsPage::caption(QPointF topLeft, const QString &text)
{
    caption(topLeft, text, AppTextStyles::eyebrow());
}

void ComponentsPage::caption(QPointF topLeft, const QString &text, const TextStyle &style)
{
    m_captions.append({topLeft, text, style});
    update();
}

double ComponentsPage::contentTop() const
{
    // As `heading` lays it out: a gap, the title, the units line, a gap.
    return AppDimensions::heightLg() + AppTextStyles::headline().lineHeight() +
           AppTextStyles::code().lineHeight() + AppDimensions::heightLg();
}

void ComponentsPage::paintPage(QPainter &painter)
{
    heading(painter, m_title);
    for (const Caption &c : std::as_const(m_captions))
        text(painter, c.topLeft, c.text, c.style);
}

void ComponentsPage::resizeEvent(QResizeEvent *event)
{
    ThemePage::resizeEvent(event);
    m_captions.clear();
    arrange();
}

} // namespace kestrevan::gallery
