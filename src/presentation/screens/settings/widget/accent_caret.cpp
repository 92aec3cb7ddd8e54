#include "presentation/screens/settings/widget/accent_caret.h"

#include "core/utils/timer.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleHints>

#include <algorithm>

namespace kestrevan {

namespace {

class ZeroWidthCaretStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

AccentCaret::AccentCaret(QWidget *editor, QWidget *canvas, QRgb color)
    : QObject(editor), m_editor(editor), m_canvas(canvas), m_blink(new Timer(this)), m_color(color)
{
    connect(m_blink, &Timer::timeout, this, [this] { setOn(!m_on); });
    editor->installEventFilter(this);
    if (editor->hasFocus())
        restartBlink();
}

AccentCaret::~AccentCaret() = default;

AccentCaret *AccentCaret::install(QLineEdit *editor, QRgb color)
{
    editor->setStyle(zeroWidthCaretStyle());
    auto *caret = new AccentCaret(editor, editor, color);
    connect(editor, &QLineEdit::cursorPositionChanged, caret, &AccentCaret::restartBlink);
    connect(editor, &QLineEdit::textChanged, caret, &AccentCaret::restartBlink);
    return caret;
}

AccentCaret *AccentCaret::install(QPlainTextEdit *editor, QRgb color)
{
    editor->setCursorWidth(0);
    auto *caret = new AccentCaret(editor, editor->viewport(), color);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, caret, &AccentCaret::restartBlink);
    connect(editor, &QPlainTextEdit::textChanged, caret, &AccentCaret::restartBlink);
    return caret;
}

QStyle *AccentCaret::zeroWidthCaretStyle()
{
    // Shared by every editor that draws an accent caret; never deleted, as widgets may still
    // refer to it while the application winds down.
    static QStyle *style = new ZeroWidthCaretStyle;
    return style;
}

int AccentCaret::caretWidth()
{
    return std::max(1, QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth));
}

void AccentCaret::paint(QPainter &painter, const QRect &caret) const
{
    if (!m_on || caret.height() <= 0)
        return;
    painter.fillRect(QRect(caret.left(), caret.top(), caretWidth(), caret.height()), QColor::fromRgba(m_color));
}

void AccentCaret::restartBlink()
{
    if (!m_editor || !m_editor->hasFocus())
        return;
    setOn(true);
    // A flash time of 0 means a steady caret.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        m_blink->start(std::chrono::milliseconds(flash / 2));
    else
        m_blink->stop();
}

void AccentCaret::stopBlink()
{
    m_blink->stop();
    setOn(false);
}

void AccentCaret::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (m_canvas)
        m_canvas->update();
}

bool AccentCaret::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusIn)
            restartBlink();
        else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)
            stopBlink(); // also when the window is deactivated: no blinking in the background
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrevan
