#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

class KeyValueBox;

// Where the full-app updater keeps its few text values.
class BinaryUpdateStore {
public:
    virtual ~BinaryUpdateStore() = default;

    // The stored text, or none (absent, not a text, or any storage error).
    virtual std::optional<QString> read(const QString &key) const = 0;
    // Both throw what the storage throws.
    virtual void write(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
    // Finishes once every write before it is on disk, or fails with the write's error.
    virtual QFuture<void> flush() = 0;
};

// The store over the update-settings box, which throws before the store is open.
class LocalBinaryUpdateStore final : public BinaryUpdateStore {
public:
    static constexpr char kInstallId[] = "app_binary_install_id";
    static constexpr char kLastCheckAt[] = "app_binary_last_check_at";
    static constexpr char kPendingApply[] = "app_binary_pending_apply";

    using BoxAccess = std::function<KeyValueBox &()>;

    explicit LocalBinaryUpdateStore(BoxAccess box) : m_box(std::move(box)) {}

    std::optional<QString> read(const QString &key) const override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    QFuture<void> flush() override;

private:
    BoxAccess m_box;
};

} // namespace kestrevan
