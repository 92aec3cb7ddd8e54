#pragma once

#include <QtGlobal>

namespace kestrevan {

// One rendered frame as the UI layer measured it, in µs of its frame clock. The performance
// monitor and the analytics session figures read the same type.
struct FrameTiming {
    qint64 vsyncStartUs = 0; // the frame began
    qint64 buildStartUs = 0;
    qint64 buildFinishUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterFinishUs = 0; // the frame was on screen

    qint64 buildUs() const { return buildFinishUs - buildStartUs; }
    qint64 rasterUs() const { return rasterFinishUs - rasterStartUs; }
    qint64 totalUs() const { return rasterFinishUs - vsyncStartUs; }

    double buildMs() const { return double(buildUs()) / 1000.0; }
    double rasterMs() const { return double(rasterUs()) / 1000.0; }
    double totalMs() const { return double(totalUs()) / 1000.0; }
};

} // namespace kestrevan
