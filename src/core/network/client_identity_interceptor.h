#pragma once

#include "core/network/client_identity.h"
#include "core/network/interceptor.h"

#include <functional>

namespace kestrevan {

// Adds the identity headers to every request whose host is a backend host, replacing headers of
// the same names; requests to other hosts, loopback above all, pass untouched. Never fails a
// request.
class ClientIdentityInterceptor final : public Interceptor {
public:
    using IdentitySource = std::function<ClientIdentity()>;

    // By default the process-wide identity, read at each request.
    explicit ClientIdentityInterceptor(IdentitySource identity = {});

    void onRequest(RequestOptions options, RequestInterceptorHandler handler) override;

private:
    IdentitySource m_identity;
};

} // namespace kestrevan
