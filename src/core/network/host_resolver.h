#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace kestrevan {

// One host-name lookup's outcome: the addresses found, or the resolver's error text.
struct HostLookup {
    int addressCount = 0;
    std::optional<QString> error;
};

// Looks up a host name through the system's resolver. The answer comes on `context`'s thread,
// never once it is gone; the resolver sets no time limit of its own.
class HostResolver {
public:
    using Done = std::function<void(const HostLookup &lookup)>;

    virtual ~HostResolver() = default;
    virtual void lookup(const QString &host, QObject *context, Done done) = 0;
};

class SystemHostResolver final : public HostResolver {
public:
    void lookup(const QString &host, QObject *context, Done done) override;
};

} // namespace kestrevan
