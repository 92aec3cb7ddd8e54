/*
 * Lays out a title, a body text and one button in a column and paints the rounded, bordered box
 * behind them. The button closes the route the dialog was opened in, so the dialog needs no close
 * callback from its opener.
 */
#include "presentation/screens/lessons/coming_soon_dialog.h"

#include "core/theme/ds_type.h"
#include "core/theme/lesson_styles.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/zoomed_spacing.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrevan {

ComingSoonDialog::ComingSoonDialog(QWidget *parent) : QWidget(parent)
{
    // The route is looked up at the press, not here. The guarded pointer turns null once the
    // dialog is destroyed, so a late press then does nothing.
    QPointer<ComingSoonDialog> self(this);
    m_gotIt = CustomButton::primary(
        [self] {
            if (DialogRoute *route = self ? DialogRoute::of(self) : nullptr)
                route->close();
        },
        PrimaryButtonOptions{.text = kGotIt}, this);
    auto *title = new DisplayText(kTitle, [] { return DsType::title(); }, Qt::AlignHCenter, 0, this);
    title->setObjectName(QStringLiteral("coming-soon-title"));
    auto *body = new DisplayText(kBody, [] { return DsType::body(); }, Qt::AlignHCenter, 0, this);
    body->setObjectName(QStringLiteral("coming-soon-body"));
    auto *gaps = new ZoomedSpacing(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 26, 28, 22);
    column->setSpacing(0);
    column->addWidget(title);
    gaps->add(column, 8);
    column->addWidget(body);
    gaps->add(column, 18);
    column->addWidget(m_gotIt, 0, Qt::AlignHCenter);
}

void ComingSoonDialog::paintEvent(QPaintEvent *)
{
    const LessonViewerStyle &style = lessonViewerStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path. The half-pixel inset keeps the whole border inside the
    // widget: at width 200 the path runs from 0.5 to 199.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(style.dialogBorder), 1));
    painter.setBrush(QColor::fromRgba(style.dialogFill));
    painter.drawRoundedRect(box, style.dialogRadius, style.dialogRadius);
}

} // namespace kestrevan
