#include "core/services/app_update/binary_update_service.h"

#include "core/di/process_instance.h"

#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace kestrevan {

BinaryUpdateService &BinaryUpdateService::instance()
{
    return ProcessInstance<BinaryUpdateService>::get();
}

BinaryUpdateService *BinaryUpdateService::find()
{
    return ProcessInstance<BinaryUpdateService>::find();
}

void BinaryUpdateService::initialize(Done done)
{
    m_initialized = true;
    QPointer<BinaryUpdateService> self(this);
    QTimer::singleShot(0, this, [self, done] {
        if (self && done)
            done(nullptr);
    });
}

void initializeBinaryUpdates(BinaryUpdateService::Done done)
{
    auto *service = BinaryUpdateService::find();
    if (!service) {
        if (done)
            done(std::make_exception_ptr(std::logic_error("no application updater was created")));
        return;
    }
    service->initialize(std::move(done));
}

} // namespace kestrevan
