/*
 * Answers each call through its callback before returning, with no error and no service contacted;
 * an empty callback is skipped.
 */
#include "core/services/app_update/code_push_client.h"

namespace kestrevan {

void UnavailableCodePushClient::checkForUpdate(const QString &, StatusDone done)
{
    if (done)
        done(CodePushStatus::unavailable, nullptr);
}

void UnavailableCodePushClient::update(const QString &, UpdateDone done)
{
    if (done)
        done(nullptr);
}

} // namespace kestrevan
