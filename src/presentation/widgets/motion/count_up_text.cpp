#include "presentation/widgets/motion/count_up_text.h"

#include "core/theme/app_theme.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion/page_entrance.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace kestrevan {

CountUpText::CountUpText(double value, CountUpTextOptions options, QWidget *parent)
    : QWidget(parent), m_value(value), m_options(std::move(options))
{
    // The ambient style of running text, then the caller's, then figures of equal width.
    const TextStyle ambient = AppTheme::darkTheme()->textTheme.bodyMedium;
    m_style = m_options.style ? m_options.style->mergedOnto(ambient) : ambient;
    m_style = m_style.withTabularFigures();
    setEntranceDuration(m_options.duration);
    setAccessibleName(format(m_value));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CountUpText::~CountUpText()
{
    QObject::disconnect(m_entranceConnection);
    entranceController().setOnUpdate(nullptr);
    disposeEntranceGuard();
}

QString CountUpText::formatNumber(double number, int decimals)
{
    // 'f' formatting rounds the exact binary value, and exact halves away from zero.
    return QString::number(number, 'f', std::max(0, decimals));
}

QString CountUpText::format(double number) const
{
    return m_options.prefix + formatNumber(number, m_options.decimals) + m_options.suffix;
}

double CountUpText::progress() const
{
    static const MotionCurve enter = MotionCurves::enter();
    return enter.transform(entranceController().value());
}

QString CountUpText::text() const
{
    const double p = progress();
    return p < 1.0 ? format(m_value * p) : format(m_value);
}

QSize CountUpText::sizeHint() const
{
    // As wide as the final text: digits are tabular, so no count is wider.
    const QSizeF size = TextPainter::size(m_style, format(m_value));
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

bool CountUpText::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show) {
        if (!m_resolved)
            resolveFirst();
        else
            followEntrance();
    } else if (event->type() == QEvent::ParentChange && m_resolved) {
        followEntrance();
    }
    return handled;
}

void CountUpText::resolveFirst()
{
    m_resolved = true;
    m_entrance = PageEntrance::of(this);
    if (m_entrance)
        m_entranceConnection =
            connect(m_entrance, &PageEntrance::generationChanged, this, &CountUpText::onGenerationChanged);
    m_generation = PageEntrance::generationOf(this);
    if (MotionEnvironment::reduced(this))
        entranceController().jumpTo(1.0);
    else
        runEntrance();
}

void CountUpText::followEntrance()
{
    PageEntrance *entrance = PageEntrance::of(this);
    if (entrance != m_entrance) {
        QObject::disconnect(m_entranceConnection);
        m_entrance = entrance;
        if (entrance)
            m_entranceConnection =
                connect(entrance, &PageEntrance::generationChanged, this, &CountUpText::onGenerationChanged);
    }
    onGenerationChanged();
}

void CountUpText::onGenerationChanged()
{
    const std::optional<int> generation = m_entrance ? std::optional<int>(m_entrance->generation()) : std::nullopt;
    if (generation == m_generation)
        return;
    m_generation = generation;
    // No replay switch: a counter always counts again when its tab is entered.
    replayEntrance(MotionEnvironment::reduced(this));
}

void CountUpText::entranceChanged()
{
    update();
}

void CountUpText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    TextPainter::draw(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text(), m_style);
}

} // namespace kestrevan
