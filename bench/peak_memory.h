#pragma once

// Peak resident set of this process, for the memory benchmarks.
#include <QtGlobal>

#include <fstream>
#include <string>

namespace kestrevan::bench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
inline qint64 statusKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}

// Resets the peak resident set (VmHWM) to the current one.
inline void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace kestrevan::bench
