/*
 * Gives theme pages a common frame. A resize stores the widget's size in the shared UiScale, and a
 * paint fills the background before handing the same painter to the subclass's paintPage. Pages
 * lay themselves out by carrying a y position downward: text() returns a height to add to it,
 * while heading() returns the absolute y at which content begins.
 */
#include "theme_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QPainter>
#include <QResizeEvent>

namespace kestrevan::gallery {

ThemePage::ThemePage(QWidget *parent) : QWidget(parent)
{
    // Done in the constructor so that the fonts are registered before the first paint measures any
    // text.
    registerBundledFonts();
}

double ThemePage::text(QPainter &painter, QPointF topLeft, const QString &text, const TextStyle &style)
{
    const QSizeF size = TextPainter::size(style, text);
    TextPainter::draw(painter, QRectF(topLeft, size), Qt::AlignLeft | Qt::AlignTop, text, style);
    return size.height();
}

double ThemePage::heading(QPainter &painter, const QString &title)
{
    const UiScale &scale = UiScale::instance();
    const double x = AppDimensions::spaceXl();
    double y = AppDimensions::heightLg();
    y += text(painter, {x, y}, title, AppTextStyles::headline());
    const QString units = QStringLiteral("layout %1 × %2   width %3   height %4   text %5   radius %6")
                              .arg(scale.layoutSize().width())
                              .arg(scale.layoutSize().height())
                              .arg(scale.widthUnit(), 0, 'f', 4)
                              .arg(scale.heightUnit(), 0, 'f', 4)
                              .arg(scale.textUnit(), 0, 'f', 4)
                              .arg(scale.radiusUnit(), 0, 'f', 4);
    y += text(painter, {x, y}, units, AppTextStyles::code().withColor(palette::textTertiary));
    return y + AppDimensions::heightLg();
}

void ThemePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // UiScale is a single shared instance, so the units follow whichever page was resized last.
    UiScale::instance().setWindowSize(event->size());
}

void ThemePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgba(palette::page));
    painter.setPen(QColor::fromRgba(palette::textPrimary));
    paintPage(painter);
}

} // namespace kestrevan::gallery
