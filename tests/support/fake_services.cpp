#include "fake_services.h"

#include <stdexcept>

namespace kestrevan::test {

bool FakeConsent::isTelemetrySelected() const
{
    if (storeFails)
        throw std::runtime_error("store unreadable");
    return stored;
}

QList<RecordingPerfRecorder::Operation> RecordingPerfRecorder::named(const QString &name) const
{
    QList<Operation> found;
    for (const Operation &operation : operations)
        if (operation.name == name)
            found.append(operation);
    return found;
}

} // namespace kestrevan::test
