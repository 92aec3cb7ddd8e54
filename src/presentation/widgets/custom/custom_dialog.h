#pragma once

#include "presentation/widgets/custom/ds_dialog.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QFuture>
#include <QVariant>

namespace kestrevan {

// The close button of a dialog: the close icon in the dialog theme's close colour with the theme's
// padding, a circle in its hover colour under the pointer, the tooltip "Close". Activating it (a
// click, Enter, Return or Space) pops the dialog's route without a result. The circle is its only
// feedback: its pressable surface stays inert, so it neither moves nor glows nor shows a ring.
class DialogCloseButton : public PressableWidget {
    Q_OBJECT

public:
    static constexpr int kIconSize = 24;
    static inline const QString kIconPath = QStringLiteral(":/assets/icons/close-icon.svg");

    explicit DialogCloseButton(double padding, QWidget *parent = nullptr);

    bool isHovered() const { return states().has(WidgetState::Hovered); }
    QRgb iconColor() const { return m_iconColor; }
    QRgb hoverColor() const { return m_hoverColor; }

    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void statesChanged(WidgetStates states) override;

private:
    double m_padding;
    QRgb m_iconColor;
    QRgb m_hoverColor;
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

// The same frame without a close button, over the theme's blocking barrier. Only its own actions
// close it: a barrier click, Escape and back navigations are refused.
class NonDismissibleDialog : public DsDialogFrame {
    Q_OBJECT

public:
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
