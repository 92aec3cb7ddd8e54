/*
 * Shows a mark that fades in once, with an optional line of text under it. The first show event
 * starts the fade, whose updates repaint the widget, and `paintEvent` reads the current value as
 * the mark's opacity. `sizeHint` and `paintEvent` add up the same parts, mark, gap and text line,
 * so a change to one must be made in the other.
 */
#include "presentation/widgets/display/mark_loader.h"

#include "core/theme/display_styles.h"
#include "core/theme/ds_type.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/kestrevan_mark.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrevan {

MarkLoader::MarkLoader(std::optional<QString> label, double size, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_size(size), m_fade([this] { update(); }, 0.0)
{
    setAccessibleName(m_label.value_or(QStringLiteral("Loading")));
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

MarkLoader::~MarkLoader()
{
    // The callback holds `this`, so it is removed before the stop; nothing can then ask for a
    // repaint of a widget being destroyed.
    m_fade.setOnUpdate(nullptr);
    m_fade.stop();
}

QSizeF MarkLoader::markBox() const
{
    return KestrevanMark::boxFor(m_size * UiScale::instance().zoom());
}

QSize MarkLoader::sizeHint() const
{
    const QSizeF mark = markBox();
    double width = mark.width();
    double height = mark.height();
    if (hasLabelLine()) {
        const TextStyle style = DsType::small();
        width = std::max(width, TextPainter::width(style, *m_label));
        // With a 40 high mark, the gap of 12 and a line height of 16, the total at zoom 1 is 68.
        height += kLabelGap * UiScale::instance().zoom() + style.lineHeight();
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

bool MarkLoader::event(QEvent *event)
{
    // Once, when it first appears; with animations disabled it is there at once.
    if (event->type() == QEvent::Show && !m_faded) {
        // Tied to the first show, so time spent hidden after construction does not use up the
        // fade, and hiding and showing again does not replay it.
        m_faded = true;
        if (MotionEnvironment::reduced(this))
            m_fade.jumpTo(1.0);
        else
            m_fade.start(0.0, 1.0, kFade, Easing::cubicBezier(0.0, 0.0, 0.58, 1.0));
    }
    return QWidget::event(event);
}

void MarkLoader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF mark = markBox();
    const QSize hint = sizeHint();
    // Mark and label are centred as one group: a hint of 68 in a height of 100 starts at 16.
    const double top = (height() - hint.height()) / 2.0;
    painter.setOpacity(m_fade.value());
    KestrevanMark::paint(painter, QRectF(QPointF((width() - mark.width()) / 2, top), mark),
                         kestrevanMarkStyle().accent, true);
    // Only the mark and its glow fade; the label is at full opacity from the first paint.
    painter.setOpacity(1.0);
    if (!hasLabelLine())
        return;
    const TextStyle style = DsType::small();
    const double labelTop = top + mark.height() + kLabelGap * UiScale::instance().zoom();
    // Matters when the widget is narrower than its hint: the label is cut with an ellipsis instead
    // of running past the edges.
    const QString shown = QFontMetricsF(style.font()).elidedText(*m_label, Qt::ElideRight, width());
    TextPainter::draw(painter, QRectF(0, labelTop, width(), style.lineHeight()), Qt::AlignHCenter | Qt::AlignTop, shown,
                      style);
}

} // namespace kestrevan
