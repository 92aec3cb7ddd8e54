/*
 * Measures and paints a chip made of an icon and a label, and passes its activation on to a
 * callback. sizeHint() and paintContent() share the inset and gap constants and lessonChipLabel(),
 * so a change to one must be matched in the other or the label no longer fits.
 */
#include "presentation/screens/lessons/lesson_back_chip.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/lesson_styles.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QPainter>

namespace kestrevan {

namespace {

constexpr double kLessonChipInsetX = 14;
constexpr double kLessonChipInsetY = 7;
constexpr double kLessonChipIconGap = 6;

TextStyle lessonChipLabel()
{
    return AppTextStyles::chip().withColor(lessonViewerStyle().chipText);
}

} // namespace

LessonBackChip::LessonBackChip(std::function<void()> onTap, QWidget *parent)
    : PressableWidget({}, parent), m_onTap(std::move(onTap))
{
    // The label is only painted, so assistive tools need it as a name.
    setAccessibleName(kLabel);
}

QSize LessonBackChip::sizeHint() const
{
    const LessonViewerStyle &style = lessonViewerStyle();
    const QSizeF label = TextPainter::size(lessonChipLabel(), kLabel);
    const double width = kLessonChipInsetX * 2 + style.chipIconSize + kLessonChipIconGap + label.width();
    const double height = kLessonChipInsetY * 2 + std::max(style.chipIconSize, label.height());
    // toSize() rounds to the nearest pixel and can round down. The extra pixel makes up for that:
    // a width of 130.4 becomes 130, then 131.
    return QSizeF(width, height).toSize() + QSize(1, 1);
}

void LessonBackChip::paintContent(QPainter &painter, const QRectF &rect)
{
    const LessonViewerStyle &style = lessonViewerStyle();
    painter.setRenderHint(QPainter::Antialiasing);
    const CutShapeBorder border(CutShapeBorder::kCutSmall, BorderSide::inside(style.chipBorder, 1));
    painter.fillPath(border.outerPath(rect), QColor::fromRgba(style.chipFill));
    border.paint(painter, rect, &m_paths);
    const QRectF icon(rect.left() + kLessonChipInsetX, rect.center().y() - style.chipIconSize / 2,
                      style.chipIconSize, style.chipIconSize);
    SvgIcon::paint(painter, icon, kIcon, style.chipText);
    // The label gets what is left between the icon's gap and the right inset, over the full
    // height, so it is centred on the icon's line.
    const QRectF label(icon.right() + kLessonChipIconGap, rect.top(),
                       rect.right() - kLessonChipInsetX - icon.right() - kLessonChipIconGap, rect.height());
    TextPainter::draw(painter, label, Qt::AlignLeft | Qt::AlignVCenter, kLabel, lessonChipLabel());
}

void LessonBackChip::onActivated()
{
    // An empty callback is allowed; the tap then does nothing.
    if (m_onTap)
        m_onTap();
}

} // namespace kestrevan
