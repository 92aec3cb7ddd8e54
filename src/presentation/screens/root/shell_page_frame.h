#pragma once

#include "presentation/widgets/motion/single_child_host.h"

namespace kestrevan {

// How every page inside the shell stands: inset 16 logical pixels on each side, at the top, and
// as tall as the screen itself wants to be (for its width) whatever the room around it; the main
// layout's scrolling shows what does not fit.
class ShellPageFrame final : public SingleChildHost {
    Q_OBJECT

public:
    static constexpr int kHorizontalInset = 16;

    explicit ShellPageFrame(QWidget *screen, QWidget *parent = nullptr);

protected:
    QRect childRestRect() const override;
};

} // namespace kestrevan
