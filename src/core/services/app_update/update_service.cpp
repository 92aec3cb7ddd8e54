#include "core/services/app_update/update_service.h"

#include "core/di/process_instance.h"
#include "core/utils/timer.h"

#include <QPointer>
#include <QTimer>

namespace kestrevan {

UpdateService::UpdateService(QObject *parent) : QObject(parent) {}

UpdateService::~UpdateService() = default;

UpdateService &UpdateService::instance()
{
    return ProcessInstance<UpdateService>::get();
}

void UpdateService::initialize(Done done)
{
    if (!m_initialized) {
        m_initialized = true;
        m_timer = new Timer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &Timer::timeout, this, [this] {
            check();
            m_timer->setSingleShot(false);
            m_timer->start(std::chrono::seconds(kCheckIntervalSeconds));
        });
        m_timer->start(std::chrono::seconds(kFirstCheckSeconds));
    }
    QPointer<UpdateService> self(this);
    QTimer::singleShot(0, this, [self, done] {
        if (self && done)
            done(nullptr);
    });
}

void UpdateService::check()
{
    if (m_skipCheck && m_skipCheck())
        return;
    // Without a code-push client a check finds nothing and the state stays idle.
    ++m_checks;
}

void UpdateService::readPatchMetadata(MetadataDone done) const
{
    QVariantMap metadata{{QStringLiteral("track"), QStringLiteral("stable")}};
    if (const auto patch = bootedPatchNumber())
        metadata.insert(QStringLiteral("patch_number"), *patch);
    QPointer<const UpdateService> self(this);
    QTimer::singleShot(0, const_cast<UpdateService *>(this), [self, done, metadata] {
        if (self && done)
            done(metadata);
    });
}

void UpdateService::setStateForTesting(UpdateState state)
{
    m_state = state;
    emit changed();
}

} // namespace kestrevan
