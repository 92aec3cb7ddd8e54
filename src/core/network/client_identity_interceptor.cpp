/*
 * Stamps backend requests with the identity headers on their way out. The identity source is asked
 * again for each such request, so a replaced identity takes effect at once.
 */
#include "core/network/client_identity_interceptor.h"

#include "core/network/backend_hosts.h"

namespace kestrevan {

ClientIdentityInterceptor::ClientIdentityInterceptor(IdentitySource identity)
    : m_identity(identity ? std::move(identity) : IdentitySource([] { return ClientIdentity::current(); }))
{
}

void ClientIdentityInterceptor::onRequest(RequestOptions options, RequestInterceptorHandler handler)
{
    try {
        if (isKestrevanBackendHost(options.uri().host())) {
            HttpHeaders headers = options.headers;
            // Set on a copy that is moved back after the loop, so an exception midway cannot leave
            // the headers half replaced.
            for (const auto &[name, value] : m_identity().headers())
                headers.set(name.toLatin1(), value.toLatin1());
            options.headers = std::move(headers);
        }
    } catch (...) {
        // Without identity headers rather than without the request.
    }
    handler.next(std::move(options));
}

} // namespace kestrevan
