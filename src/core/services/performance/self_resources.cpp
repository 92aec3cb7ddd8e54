#include "core/services/performance/self_resources.h"

#include "core/services/performance/proc_reader.h"

#include <unistd.h>

namespace kestrevan {

std::optional<double> ownResidentMemoryBytes()
{
    return readResidentBytes(QStringLiteral("/proc/self/statm"));
}

int processorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

} // namespace kestrevan
