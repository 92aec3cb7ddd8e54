#pragma once

#include <QString>

namespace kestrevan {

class StorageService;

// Whether a Steam account's signup is known to be complete (the backend answered 409 once).
class SignupCompletionStore {
public:
    virtual ~SignupCompletionStore() = default;

    virtual bool isComplete(const QString &steamId) const = 0;
    virtual void markComplete(const QString &steamId) = 0;
    virtual void clear(const QString &steamId) = 0;
};

// The flag in the store's EULA box, under "signup_complete_" + the Steam ID. False for an empty
// Steam ID and before the store is open; writes for an empty Steam ID are skipped.
class LocalSignupCompletionStore final : public SignupCompletionStore {
public:
    // `storage` must outlive the store.
    explicit LocalSignupCompletionStore(StorageService &storage) : m_storage(storage) {}

    bool isComplete(const QString &steamId) const override;
    void markComplete(const QString &steamId) override;
    void clear(const QString &steamId) override;

private:
    StorageService &m_storage;
};

} // namespace kestrevan
