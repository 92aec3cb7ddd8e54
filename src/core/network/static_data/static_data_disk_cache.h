#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// Where the shared-data client keeps dataset copies between runs. A cache: reading or writing
// never fails its caller, a failure is a miss.
class StaticDataDiskCache {
public:
    virtual ~StaticDataDiskCache() = default;
    virtual std::optional<QString> read(const QString &key) const noexcept = 0;
    virtual void write(const QString &key, const QString &text) const noexcept = 0;
};

} // namespace kestrevan
