#pragma once

#include <QString>

namespace kestrevan {

// Where timings go: start-up marks and timed operations. The performance monitor in the
// application; a recording fake in tests.
class PerfRecorder {
public:
    virtual ~PerfRecorder() = default;
    virtual void mark(const QString &name) = 0;
    virtual void recordOperation(const QString &name, double ms, bool failed = false) = 0;
};

} // namespace kestrevan
