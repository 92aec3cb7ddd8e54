#pragma once

#include "presentation/widgets/motion_aids/gated_lottie.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

namespace kestrevan::gallery {

// Lottie frames are drawn on a worker: wait (at most 5 s) until every animation below `root` shows
// its first frame or has given up, so the picture holds them.
inline void waitForFirstFrames(QWidget *root)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const auto ready = [root] {
        for (const GatedLottie *lottie : root->findChildren<GatedLottie *>())
            if (!lottie->hasFailed() && (lottie->framesRendered() == 0 || lottie->isRendering()))
                return false;
        return true;
    };
    while (!ready() && elapsed.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

} // namespace kestrevan::gallery
