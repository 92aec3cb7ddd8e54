#pragma once

#include "data/models/player_public_account_check_model.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrevan {

class StorageService;

// Per player: the last unlocked verdict and the moment the next manual refresh is allowed. Every
// operation does nothing, or answers none, for an empty Steam ID.
class PublicCheckUnlockStore {
public:
    virtual ~PublicCheckUnlockStore() = default;

    virtual std::optional<PublicCheckUnlock> read(const QString &steamId) const = 0;
    virtual void write(const QString &steamId, const PublicCheckUnlock &unlock) = 0;
    virtual void remove(const QString &steamId) = 0;
    // None when absent or unparsable.
    virtual std::optional<QDateTime> readRefreshAvailableAt(const QString &steamId) const = 0;
    virtual void writeRefreshAvailableAt(const QString &steamId, const QDateTime &at) = 0;
};

// Both texts live in the store's cache area, which sign-out and window close empty: a stored
// verdict and cooldown last at most until then. Failed writes are logged and ignored.
class LocalPublicCheckUnlockStore final : public PublicCheckUnlockStore {
public:
    // `storage` must outlive the store.
    explicit LocalPublicCheckUnlockStore(StorageService &storage) : m_storage(storage) {}

    static QString keyFor(const QString &steamId) { return QStringLiteral("public_check_unlock_") + steamId; }
    static QString refreshKeyFor(const QString &steamId) { return QStringLiteral("public_check_refresh_") + steamId; }

    std::optional<PublicCheckUnlock> read(const QString &steamId) const override;
    void write(const QString &steamId, const PublicCheckUnlock &unlock) override;
    void remove(const QString &steamId) override;
    std::optional<QDateTime> readRefreshAvailableAt(const QString &steamId) const override;
    void writeRefreshAvailableAt(const QString &steamId, const QDateTime &at) override;

private:
    StorageService &m_storage;
};

} // namespace kestrevan
