/*
 * Holds the current port in one atomic shared by the process, so threads may read and replace it
 * without a lock.
 */
#include "core/services/coach/coach_ports.h"

#include <atomic>

namespace kestrevan {

namespace {

std::atomic<int> g_coachHttp{CoachPorts::kCoachHttpBase};

} // namespace

int CoachPorts::coachHttp()
{
    return g_coachHttp.load(std::memory_order_relaxed);
}

void CoachPorts::setCoachHttp(int port)
{
    g_coachHttp.store(port, std::memory_order_relaxed);
}

} // namespace kestrevan
