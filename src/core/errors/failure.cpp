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

QString failureTypeName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::Failure:
        return QStringLiteral("Failure");
    case FailureKind::Server:
        return QStringLiteral("ServerFailure");
    case FailureKind::Network:
        return QStringLiteral("NetworkFailure");
    case FailureKind::Timeout:
        return QStringLiteral("TimeoutFailure");
    case FailureKind::Validation:
        return QStringLiteral("ValidationFailure");
    case FailureKind::NotFound:
        return QStringLiteral("NotFoundFailure");
    case FailureKind::Auth:
        return QStringLiteral("AuthFailure");
    case FailureKind::Unauthorized:
        return QStringLiteral("UnauthorizedFailure");
    case FailureKind::Unknown:
        return QStringLiteral("UnknownFailure");
    case FailureKind::PgaProcessing:
        return QStringLiteral("PgaProcessingFailure");
    }
    return QStringLiteral("Failure");
}

} // namespace kestrevan
