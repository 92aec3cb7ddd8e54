#include "presentation/screens/root/shell_page_frame.h"

#include "presentation/widgets/common/arranged.h"

namespace kestrevan {

ShellPageFrame::ShellPageFrame(QWidget *screen, QWidget *parent) : SingleChildHost(screen, parent)
{
    setObjectName(QStringLiteral("shellPage"));
    setPadding(QMargins(kHorizontalInset, 0, kHorizontalInset, 0));
}

QRect ShellPageFrame::childRestRect() const
{
    QWidget *screen = child();
    const int width = qMax(0, this->width() - 2 * kHorizontalInset);
    if (!screen)
        return QRect(kHorizontalInset, 0, width, 0);
    return QRect(kHorizontalInset, 0, width, qMax(0, preferredHeight(screen, width)));
}

} // namespace kestrevan
