/*
 * Stacks an icon, a message, an optional hint and a retry button, centred vertically by a stretch
 * above and below. The owner calls show() with the text; the retry button runs the callback given
 * at construction and leaves hiding the panel to the owner.
 */
#include "presentation/screens/lessons/lesson_error_panel.h"

#include "core/theme/ds_type.h"
#include "core/theme/lesson_styles.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/zoomed_spacing.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

LessonErrorPanel::LessonErrorPanel(std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), m_icon(new SvgIconView(kIcon, lessonViewerStyle().errorIcon, this)),
      m_message(new DisplayText(
          QString(), [] { return DsType::body().withColor(lessonViewerStyle().errorText); }, Qt::AlignHCenter, 0,
          this)),
      m_hintGap(new QWidget(this)),
      m_hint(new DisplayText(kExpiredHint, [] { return DsType::small(); }, Qt::AlignHCenter, 0, this)),
      m_retry(CustomButton::primary(std::move(onRetry), PrimaryButtonOptions{.text = kRetry}, this))
{
    const double iconSize = lessonViewerStyle().errorIconSize;
    m_icon->setFixedSize(int(iconSize), int(iconSize));
    // This gap is a widget, not layout spacing, so that it can be hidden together with the hint
    // and leave no empty strip.
    m_hintGap->setFixedHeight(6);
    auto *gaps = new ZoomedSpacing(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    gaps->add(column, 14);
    column->addWidget(m_message);
    column->addWidget(m_hintGap);
    column->addWidget(m_hint);
    gaps->add(column, 18);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch();
}

// This overload hides QWidget::show() for callers that hold a LessonErrorPanel, so they can't show
// the panel without giving a message.
void LessonErrorPanel::show(const QString &message, bool withExpiredHint)
{
    m_message->setText(message);
    m_hintGap->setVisible(withExpiredHint);
    m_hint->setVisible(withExpiredHint);
    // The qualified call is needed: a plain show() would not find the base method here.
    QWidget::show();
}

void LessonErrorPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(lessonViewerStyle().errorBackground));
}

} // namespace kestrevan
