#pragma once

#include "presentation/widgets/custom/ds_dialog.h"

#include <QFuture>
#include <QVariant>

namespace kestrevan {

// The close button of a dialog: the close icon tinted 0xFF8FA6C4 with the theme's padding, a
// 0xFF0F1725 circle under the pointer, the tooltip "Close". It pops the dialog's route without
// a result.
class DialogCloseButton : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb kIconColor = 0xFF8FA6C4;
    static constexpr QRgb kHoverColor = 0xFF0F1725;
    static constexpr int kIconSize = 24;
    static inline const QString kIconPath = QStringLiteral(":/assets/icons/close-icon.svg");

    explicit DialogCloseButton(double padding, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    void press();

    QSize sizeHint() const override;

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double m_padding;
    bool m_hovered = false;
};

struct CustomDialogOptions {
    // Above the title.
    QWidget *image = nullptr;
    QString title{};
    QString description{};
    QList<QWidget *> actions{};
    std::optional<TextStyle> descriptionStyle{};
    bool extraTitleGap = false;
};

// The ordinary dialog: the shared frame and body with a close button in the top-right corner.
// Shown by `show`, it closes on its close button, a barrier click, Escape or a back navigation,
// or when an action closes its route.
class CustomDialog : public DsDialogFrame {
    Q_OBJECT

public:
    explicit CustomDialog(CustomDialogOptions options, QWidget *parent = nullptr);

    // Opens `dialog` over the window of `context`; the future completes with its result.
    static QFuture<QVariant> show(QWidget *context, CustomDialog *dialog);
    using QWidget::show;
};

struct NonDismissibleDialogOptions {
    QWidget *icon = nullptr;
    QString title{};
    QString description{};
    QWidget *content = nullptr;
    QList<QWidget *> actions{};
};

// The same frame without a close button. Only its own actions close it: a barrier click, Escape
// and back navigations are refused.
class NonDismissibleDialog : public DsDialogFrame {
    Q_OBJECT

public:
    static constexpr QRgb kBarrierColor = 0xCC000000;

    explicit NonDismissibleDialog(NonDismissibleDialogOptions options, QWidget *parent = nullptr);

    // Opens `dialog` modally over the window of `context`; the future completes with the result
    // an action closes it with.
    static QFuture<QVariant> show(QWidget *context, QWidget *dialog);
    using QWidget::show;
};

// Closes the dialog route that shows `widget` (an action inside a dialog) with `result`.
// Returns false when `widget` is not in a dialog.
bool closeDialogOf(const QWidget *widget, const QVariant &result = QVariant());

} // namespace kestrevan
