/*
 * Measures and paints wrapped plain text with QTextLayout, placing each line in a box of the
 * style's line height. The size methods and paintEvent() use the same wrap mode, newline handling
 * and minimum width, and these must stay alike or the painted text will not fit the height asked
 * for. A style is either fixed or fetched from a source again when the UI scale changes; both ways
 * end in applyStyle(), which asks for a new layout and a repaint only on a real change.
 */
#include "presentation/widgets/custom/styled_text.h"

#include "core/theme/ui_scale.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace kestrevan {

namespace {

// Lays `text` out at `width` and calls `line` for each line in order.
// QTextLayout breaks lines only at U+2028; a newline in plain text means the same.
QString forLayout(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

template <typename Fn> void layoutLines(const QString &text, const QFont &font, double width, Fn line)
{
    QTextLayout layout(forLayout(text), font);
    QTextOption option;
    // Breaks inside a word when the word alone is wider than the line, so long words do not run
    // out of the widget.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        // The line is broken only once it has a width, so this must come before the callback reads
        // it. The floor of 1 covers a widget that has no width yet.
        l.setLineWidth(std::max(1.0, width));
        line(l);
    }
    layout.endLayout();
}

} // namespace

StyledText::StyledText(const QString &text, const TextStyle &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void StyledText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    changed();
}

void StyledText::setStyle(const TextStyle &style)
{
    // Dropping the source is enough to stop following: the connection stays, but its handler does
    // nothing while m_source is empty.
    m_source = nullptr;
    applyStyle(style);
}

void StyledText::followStyle(std::function<TextStyle()> source)
{
    m_source = std::move(source);
    // An empty source ends the following and leaves the current style in place.
    if (!m_source)
        return;
    applyStyle(m_source());
    // Connects once, however often the source is replaced, since the handler reads m_source at the
    // time of the signal.
    if (!std::exchange(m_listening, true))
        connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
            if (m_source)
                applyStyle(m_source());
        });
}

void StyledText::applyStyle(const TextStyle &style)
{
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

void StyledText::changed()
{
    updateGeometry();
    update();
}

int StyledText::lineCountFor(int width) const
{
    // Empty text takes no lines, so heightForWidth() gives 0, while sizeHint() still keeps one
    // line box.
    if (m_text.isEmpty())
        return 0;
    int count = 0;
    layoutLines(m_text, m_style.font(), width, [&](QTextLine &) { ++count; });
    return count;
}

QSize StyledText::sizeHint() const
{
    // Every paragraph on one line, measured by the same layout that paints it.
    double widest = 0;
    int lines = 0;
    layoutLines(m_text, m_style.font(), 1e6, [&](QTextLine &line) {
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    });
    // Rounded up so that the text is not cut or wrapped by a fraction: 80.2 becomes 81.
    return QSize(static_cast<int>(std::ceil(widest)),
                 static_cast<int>(std::ceil(std::max(1, lines) * m_style.lineHeight())));
}

QSize StyledText::minimumSizeHint() const
{
    return QSize(0, static_cast<int>(std::ceil(m_style.lineHeight())));
}

int StyledText::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(lineCountFor(width) * m_style.lineHeight()));
}

void StyledText::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = m_style.font();
    if (m_style.color)
        painter.setPen(QColor::fromRgba(*m_style.color));
    else
        painter.setPen(palette().color(QPalette::WindowText));
    const double lineBox = m_style.lineHeight();
    double top = 0;
    QTextLayout layout(forLayout(m_text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, static_cast<double>(width())));
        // Glyphs centred in the line box, extra leading shared above and below.
        const double glyphs = line.ascent() + line.descent();
        // With a line box of 24 and glyphs 18 tall, the line starts 3 px below the top of its box.
        line.setPosition(QPointF(0, top + (lineBox - glyphs) / 2));
        top += lineBox;
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

} // namespace kestrevan
