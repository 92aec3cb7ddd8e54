/*
 * Shows read-only text in a QTextEdit that grows with its content. A changed text or a new style
 * ends in applyFormat, which writes font, colour and line height into the document and reports new
 * geometry. The size hints then measure a copy of that document at the width in question.
 */
#include "presentation/widgets/display/selectable_text.h"

#include "core/theme/color_tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace kestrevan {

SelectableText::SelectableText(const QString &text, const TextStyle &style, double lineHeight, QWidget *parent)
    : QTextEdit(parent), m_style(style), m_lineHeight(lineHeight)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void SelectableText::setText(const QString &text)
{
    // Setting the same text again keeps the user's selection. An empty text at construction also
    // stops here, so formatting waits for the first real text or setStyle.
    if (text == toPlainText())
        return;
    setPlainText(text);
    applyFormat();
}

void SelectableText::setStyle(const TextStyle &style)
{
    m_style = style;
    applyFormat();
}

void SelectableText::applyFormat()
{
    const QFont font = m_style.font();
    document()->setDefaultFont(font);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, QColor::fromRgba(m_style.color.value_or(tokens::textBody)));
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);

    // The line height is stored in the text blocks, so it must be merged over the whole document
    // each time the text is replaced.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat characters;
    characters.setFont(font);
    characters.setForeground(QColor::fromRgba(m_style.color.value_or(tokens::textBody)));
    all.mergeCharFormat(characters);
    if (m_lineHeight > 0) {
        QTextBlockFormat block;
        // Qt expects a percentage: a factor of 1.5 becomes 150. Zero or less keeps the normal
        // spacing.
        block.setLineHeight(m_lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        all.mergeBlockFormat(block);
    }
    updateGeometry();
}

int SelectableText::heightForWidth(int width) const
{
    // Measuring on a copy leaves the visible document's wrapping alone. The floor of 1 keeps out
    // negative widths, as Qt reads -1 as no wrapping.
    QTextDocument *layout = document()->clone();
    layout->setTextWidth(std::max(1, width));
    const int height = int(std::ceil(layout->size().height()));
    delete layout;
    return height;
}

QSize SelectableText::sizeHint() const
{
    const int width = std::max(1, int(std::ceil(document()->idealWidth())));
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const
{
    // A width of 0 lets layouts narrow the widget freely; the height is the one needed at its
    // present width.
    return {0, heightForWidth(std::max(1, width()))};
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // A new width can change the number of lines. Asking only on a mismatch spares a settled
    // widget another layout pass.
    const int wanted = heightForWidth(viewport()->width());
    if (height() != wanted)
        updateGeometry();
}

} // namespace kestrevan
