#pragma once

#include "core/theme/color_tokens.h"

#include <QFuture>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

template <typename T> class QPromise;

namespace kestrevan {

// A modal route for one dialog: a barrier over the whole window with the dialog centred on it.
// The barrier takes every click meant for what lies below; a dismissible route also closes on a
// barrier click, on Escape and on a back navigation (the mouse's back button or `maybePop`).
// The future of `open` completes with the result the dialog is closed with (an invalid QVariant
// when it is dismissed or torn down without one).
class DialogRoute : public QWidget {
    Q_OBJECT

public:
    // Space kept free around the dialog inside the window.
    static constexpr int kInsetHorizontal = 40;
    static constexpr int kInsetVertical = 24;

    struct Options {
        // The dialogs pass their theme's barrier.
        QRgb barrierColor = tokens::scrim;
        bool dismissible = true;
    };

    // Opens `dialog` (taken over) over the window of `context`.
    static QFuture<QVariant> open(QWidget *context, QWidget *dialog, Options options);
    // The route showing `widget`, if any.
    static DialogRoute *of(const QWidget *widget);

    ~DialogRoute() override;

    QWidget *dialog() const { return m_dialog; }
    const Options &options() const { return m_options; }
    bool isClosed() const { return m_closed; }

    // Pops the route with `result`; the dialog's own actions call this.
    void close(const QVariant &result = QVariant());
    // A back or escape navigation: closes a dismissible route, refuses otherwise. True if closed.
    bool maybePop();

signals:
    void closed(const QVariant &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    DialogRoute(QWidget *host, QWidget *dialog, Options options);
    void place();

    QPointer<QWidget> m_dialog;
    Options m_options;
    std::shared_ptr<QPromise<QVariant>> m_promise;
    bool m_closed = false;
    bool m_pressOnBarrier = false;
};

} // namespace kestrevan
