#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

class StorageService;

// Where this installation keeps its game-state token.
class GsiAuthTokenStore {
public:
    virtual ~GsiAuthTokenStore() = default;
    // The stored token, or none.
    virtual std::optional<QString> read() const = 0;
    // True when `token` was stored.
    virtual bool write(const QString &token) = 0;
};

// The token in the key-value store ("gsi_auth_token" of gsi_box, a file only its owner can
// read). Nothing is stored before the store is open: read gives none and write false.
class LocalGsiAuthTokenStore final : public GsiAuthTokenStore {
public:
    explicit LocalGsiAuthTokenStore(StorageService &storage) : m_storage(storage) {}

    std::optional<QString> read() const override;
    bool write(const QString &token) override;

private:
    StorageService &m_storage;
};

} // namespace kestrevan
