#pragma once

#include "core/services/app_update/code_push_client.h"

#include <QStringList>

#include <exception>
#include <optional>

namespace kestrevan::test {

// A code-push client whose answers a test scripts. Checks and updates answer at once unless held;
// a held update answers when the test calls finishUpdate().
class FakeCodePushClient final : public CodePushClient {
public:
    bool available = true;
    std::optional<int> currentPatch;
    std::optional<int> nextPatch;
    CodePushStatus status = CodePushStatus::upToDate;
    std::exception_ptr readError;   // thrown by both patch reads
    std::exception_ptr checkError;  // the check's answer
    std::exception_ptr updateError; // the update's answer
    bool holdUpdate = false;
    // Set when an update succeeds: the downloaded patch the next start runs.
    std::optional<int> stagedAfterUpdate;

    QStringList checkedTracks;
    QStringList updatedTracks;

    bool isAvailable() const override { return available; }
    std::optional<int> readCurrentPatch() const override
    {
        if (readError)
            std::rethrow_exception(readError);
        return currentPatch;
    }
    std::optional<int> readNextPatch() const override
    {
        if (readError)
            std::rethrow_exception(readError);
        return nextPatch;
    }
    void checkForUpdate(const QString &track, StatusDone done) override
    {
        checkedTracks << track;
        done(status, checkError);
    }
    void update(const QString &track, UpdateDone done) override
    {
        updatedTracks << track;
        m_pendingUpdate = std::move(done);
        if (!holdUpdate)
            finishUpdate();
    }
    void finishUpdate()
    {
        if (!m_pendingUpdate)
            return;
        if (!updateError && stagedAfterUpdate)
            nextPatch = stagedAfterUpdate;
        std::exchange(m_pendingUpdate, {})(updateError);
    }

private:
    UpdateDone m_pendingUpdate;
};

} // namespace kestrevan::test
