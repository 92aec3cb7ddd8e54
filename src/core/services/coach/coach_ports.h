#pragma once

namespace kestrevan {

// The loopback ports the coach runtime uses. The control API's port starts at the first of its
// range and is replaced at each coach launch by the port that launch bound.
class CoachPorts {
public:
    static constexpr int kCoachHttpBase = 39144;

    static int coachHttp();
    static void setCoachHttp(int port);
};

} // namespace kestrevan
