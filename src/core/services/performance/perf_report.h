#pragma once

#include <QString>

namespace kestrevan {

// A duration for people: "999ms", "59s", "1m01s", "25h01m" (whole units, never rounded up).
QString fmtDuration(qint64 ms);

} // namespace kestrevan
