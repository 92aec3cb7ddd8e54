/*
 * Insets a shell page at the sides and takes its height from what the screen prefers at the
 * remaining width.
 */
#include "presentation/screens/root/shell_page_frame.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/arranged.h"

namespace kestrevan {

ShellPageFrame::ShellPageFrame(QWidget *screen, QWidget *parent) : SingleChildHost(screen, parent)
{
    setObjectName(QStringLiteral("shellPage"));
    UiScale::follow(this, [this] {
        const int inset = zoomedPx(kHorizontalInset);
        setPadding(QMargins(inset, 0, inset, 0));
    });
}

QRect ShellPageFrame::childRestRect() const
{
    QWidget *screen = child();
    const int inset = zoomedPx(kHorizontalInset);
    // With an inset of 16 a frame 400 wide leaves the screen 368; below 32 the width stays 0
    // instead of negative.
    const int width = qMax(0, this->width() - 2 * inset);
    if (!screen)
        return QRect(inset, 0, width, 0);
    return QRect(inset, 0, width, qMax(0, preferredHeight(screen, width)));
}

} // namespace kestrevan
