#pragma once

#include "presentation/widgets/custom/pressable_widget.h"

#include <QFuture>
#include <QVariant>

namespace kestrevan {

// A small information icon: hovering shows `message` as a tooltip, a click opens it in a dialog
// without a title that "Got it" closes.
class InfoHint : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kIconSize = 14;
    static inline const QString kGotIt = QStringLiteral("Got it");

    explicit InfoHint(QString message, QWidget *parent = nullptr);

    const QString &message() const { return m_message; }
    // Opens the message dialog over the window; completes when it closes.
    QFuture<QVariant> openDialog();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    QString m_message;
};

} // namespace kestrevan
