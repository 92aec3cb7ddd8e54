#pragma once

#include "presentation/widgets/motion/reveal.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QWidget>

#include <memory>

namespace kestrevan::test {

// The profile skin's views on the manual clock, each shown alone in a window of a given size,
// with the reveal keys forgotten before and after.
class PerfSkinFixture : public MotionTest {
protected:
    PerfSkinFixture() { Reveal::resetSeenKeysForTesting(); }
    ~PerfSkinFixture() override { Reveal::resetSeenKeysForTesting(); }

    template <typename W> W *show(W *widget, QSize size)
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        widget->setParent(window.get());
        widget->setGeometry(QRect(QPoint(0, 0), size));
        window->show();
        drainEvents();
        return widget;
    }

    std::unique_ptr<QWidget> window;
};

} // namespace kestrevan::test
