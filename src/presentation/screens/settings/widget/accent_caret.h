#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRgb>

class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QStyle;
class QWidget;

namespace kestrevan {

class Timer;

// A text cursor in a colour of its own. Qt draws an editor's caret with the text colour, so the
// editor's own caret is made zero-wide and this one blinks in its place: on while the editor has
// focus, blinking at the desktop's flash time, shown again at once whenever the cursor moves or
// the text changes. The editor calls `paint` at the end of its own paint event.
class AccentCaret final : public QObject {
    Q_OBJECT

public:
    // Takes over the caret of `editor` (owned by it).
    static AccentCaret *install(QLineEdit *editor, QRgb color);
    static AccentCaret *install(QPlainTextEdit *editor, QRgb color);
    ~AccentCaret() override;

    // Draws the caret at the left edge of `caret` (its height is the caret's) while it is on.
    void paint(QPainter &painter, const QRect &caret) const;

    bool isOn() const { return m_on; }
    QRgb color() const { return m_color; }
    // The caret's width: the desktop style's, at least 1.
    static int caretWidth();
    // Shows the caret now and restarts the blink (the cursor moved or the text changed).
    void restartBlink();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // `editor` receives focus; `canvas` (the editor or its viewport) is repainted on each blink.
    AccentCaret(QWidget *editor, QWidget *canvas, QRgb color);
    // A style like the application's whose text cursor has no width. Lives for the process.
    static QStyle *zeroWidthCaretStyle();

    void setOn(bool on);
    void stopBlink();

    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_canvas;
    Timer *m_blink;
    QRgb m_color;
    bool m_on = false;
};

} // namespace kestrevan
