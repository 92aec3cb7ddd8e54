/*
 * Runs the cycle that pages of live widgets share: a resize empties the caption list, then the
 * subclass places its widgets and queues its captions again, and the next paint draws the heading
 * and whatever is queued. A caption added outside `arrange` therefore lasts until the next resize.
 */
#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "presentation/widgets/motion/animation_ticker.h"

#include <QResizeEvent>

namespace kestrevan::gallery {

// The switch is static, so it reaches beyond this page, and nothing here turns it back. The base
// constructor runs first, so it is set before a subclass builds its widgets.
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
    // Without this, each resize would add a second set of captions at the new positions over the
    // old ones.
    m_captions.clear();
    arrange();
}

void ComponentsPage::arrangeCaptionedColumn(const QList<QWidget *> &widgets, const QStringList &captions,
                                            double gap)
{
    const double left = AppDimensions::spaceXl();
    const int column = int(width() - 2 * left);
    double y = contentTop();
    for (int i = 0; i < widgets.size(); ++i) {
        // `value` yields an empty string when there are fewer captions than widgets, where `at`
        // would be out of range.
        caption({left, y}, captions.value(i));
        y += 20;
        QWidget *widget = widgets.at(i);
        const int h = widget->heightForWidth(column);
        // A widget whose height does not depend on its width answers -1, and then its size hint
        // decides. A widget 60 high with a gap of 16 puts the next caption 20 + 60 + 16 = 96
        // further down.
        widget->setGeometry(int(left), int(y), column, h > 0 ? h : widget->sizeHint().height());
        y += widget->height() + gap;
    }
}

} // namespace kestrevan::gallery
