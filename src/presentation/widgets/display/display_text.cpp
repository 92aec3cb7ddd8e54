/*
 * Breaks a text into lines and draws them one under another, each in a box one line height tall.
 * Sizing and painting both go through `linesFor`, so the height a layout reserves matches the
 * lines drawn at that width. Neither lines nor style are stored: each query works them out again,
 * and a change of text, width limit or zoom only asks for a new layout and a repaint.
 */
#include "presentation/widgets/display/display_text.h"

#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kestrevan {

DisplayText::DisplayText(const QString &text, StyleFn style, Qt::Alignment alignment, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(std::move(style)), m_alignment(alignment), m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void DisplayText::setMaxWidth(std::optional<double> maxWidth)
{
    m_maxWidth = maxWidth;
    updateGeometry();
    update();
}

int DisplayText::usableWidth(int width) const
{
    if (!m_maxWidth)
        return width;
    // The limit is zoomed and the given width is not: a limit of 520 at zoom 1.5 is 780, so a
    // widget 600 wide still uses 600.
    return std::min(width, static_cast<int>(std::floor(*m_maxWidth * UiScale::instance().zoom())));
}

QStringList DisplayText::linesFor(int width) const
{
    return wrapLines(m_text, style(), width, m_maxLines);
}

QStringList DisplayText::wrapLines(const QString &text, const TextStyle &style, int width, int maxLines)
{
    // No lines means no height: `heightForWidth` then gives 0 and `paintEvent` draws nothing.
    if (text.isEmpty() || width <= 0)
        return {};
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    if (maxLines == 1)
        return {metrics.elidedText(text, Qt::ElideRight, width)};
    // A text as wide as its own size hint stays on one line: at a fractional size the text layout
    // measures a little wider than the hint does, and would wrap the last word.
    const bool breaks = text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator);
    if (!breaks && std::ceil(TextPainter::width(style, text)) <= width)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 2 this holds once one line is stored. A limit of 0 never gets here and
        // wraps to the end of the text.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize DisplayText::sizeHint() const
{
    const TextStyle s = style();
    const double natural = TextPainter::width(s, m_text);
    // Rounded up as in the one-line test of `wrapLines`: a natural width of 99.3 gives 100, and
    // the text passes that test at 100.
    const int width = usableWidth(static_cast<int>(std::ceil(natural)));
    return {width, heightForWidth(width)};
}

void DisplayText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize DisplayText::minimumSizeHint() const
{
    // Width 0 lets a layout squeeze the text as far as it likes; the height still keeps room for
    // one line.
    return {0, static_cast<int>(std::ceil(style().lineHeight()))};
}

int DisplayText::heightForWidth(int width) const
{
    const qsizetype lines = linesFor(usableWidth(width)).size();
    // Rounded up after multiplying, not per line: 3 lines of 18.2 need 54.6 and get 55.
    return static_cast<int>(std::ceil(lines * style().lineHeight()));
}

void DisplayText::paintEvent(QPaintEvent *)
{
    const TextStyle s = style();
    const int usable = usableWidth(width());
    const QStringList lines = linesFor(usable);
    if (lines.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    const double lineHeight = s.lineHeight();
    // Places the usable strip inside the widget; the text is then aligned within the strip. For a
    // widget 300 wide with 200 usable, the strip starts at 0, 50 when centred or 100 when
    // right-aligned.
    double left = 0;
    if (m_alignment & Qt::AlignHCenter)
        left = (width() - usable) / 2.0;
    else if (m_alignment & Qt::AlignRight)
        left = width() - usable;
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF box(left, i * lineHeight, usable, lineHeight);
        TextPainter::draw(painter, box, horizontal | Qt::AlignVCenter, lines.at(i), s);
    }
}

} // namespace kestrevan
