#include "core/services/app_update/binary_update_service.h"

#include <QPointer>
#include <QTimer>

namespace kestrevan {

void BinaryUpdateService::initialize(Done done)
{
    m_initialized = true;
    QPointer<BinaryUpdateService> self(this);
    QTimer::singleShot(0, this, [self, done] {
        if (self && done)
            done(nullptr);
    });
}

} // namespace kestrevan
