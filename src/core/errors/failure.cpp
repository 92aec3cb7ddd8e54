#include "core/errors/failure.h"

namespace kestrevan {

bool Failure::is(FailureKind kind) const
{
    if (kind == FailureKind::Failure || kind == m_kind)
        return true;
    return (kind == FailureKind::Network && m_kind == FailureKind::Timeout) ||
           (kind == FailureKind::Auth && m_kind == FailureKind::Unauthorized);
}

size_t qHash(const Failure &failure, size_t seed) noexcept
{
    return ::qHash(failure.message(), seed) ^ ::qHash(failure.code().value_or(QString()), seed);
}

} // namespace kestrevan
