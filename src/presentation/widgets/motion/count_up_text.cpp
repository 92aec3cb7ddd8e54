#include "presentation/widgets/motion/count_up_text.h"

#include "core/theme/app_theme.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace kestrevan {

CountUpText::CountUpText(double value, CountUpTextOptions options, QWidget *parent)
    : QWidget(parent), m_value(value), m_options(std::move(options)),
      m_follower(
          this, [this] { onFirstShown(); }, [this] { onGenerationChanged(); })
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
    m_follower.handle(event);
    return handled;
}

void CountUpText::onFirstShown()
{
    if (MotionEnvironment::reduced(this))
        entranceController().jumpTo(1.0);
    else
        runEntrance();
}

void CountUpText::onGenerationChanged()
{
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
