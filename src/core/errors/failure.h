#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace kestrevan {

enum class FailureKind {
    Failure, // the base: any failure
    Server,
    Network,
    Timeout, // a Network failure
    Validation,
    NotFound,
    Auth,
    Unauthorized, // an Auth failure
    Unknown,
    PgaProcessing,
};

// What repositories hand to providers instead of throwing. A plain value: the kind travels with
// it, so a NetworkFailure stored as a Failure is still a NetworkFailure.
class Failure {
public:
    explicit Failure(QString message, std::optional<QString> code = std::nullopt)
        : Failure(FailureKind::Failure, std::move(message), std::move(code))
    {
    }

    FailureKind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const std::optional<QString> &code() const { return m_code; }

    // True for `kind` and for its sub-kinds (is(Network) holds for a timeout).
    bool is(FailureKind kind) const;

    // Equal when message and code are equal, whatever the kinds.
    friend bool operator==(const Failure &a, const Failure &b)
    {
        return a.m_message == b.m_message && a.m_code == b.m_code;
    }

protected:
    Failure(FailureKind kind, QString message, std::optional<QString> code)
        : m_kind(kind), m_message(std::move(message)), m_code(std::move(code))
    {
    }

private:
    FailureKind m_kind;
    QString m_message;
    std::optional<QString> m_code;
};

size_t qHash(const Failure &failure, size_t seed = 0) noexcept;

// The class name of a failure's kind, as reports name it: "NetworkFailure", "Failure", ...
QString failureTypeName(FailureKind kind);

#define KESTREVAN_FAILURE_KIND(Name, Kind)                                                                \
    class Name : public Failure {                                                                      \
    public:                                                                                            \
        explicit Name(QString message, std::optional<QString> code = std::nullopt)                     \
            : Failure(FailureKind::Kind, std::move(message), std::move(code))                          \
        {                                                                                              \
        }                                                                                              \
    };

KESTREVAN_FAILURE_KIND(ServerFailure, Server)
KESTREVAN_FAILURE_KIND(NetworkFailure, Network)
KESTREVAN_FAILURE_KIND(TimeoutFailure, Timeout)
KESTREVAN_FAILURE_KIND(ValidationFailure, Validation)
KESTREVAN_FAILURE_KIND(NotFoundFailure, NotFound)
KESTREVAN_FAILURE_KIND(AuthFailure, Auth)
KESTREVAN_FAILURE_KIND(UnauthorizedFailure, Unauthorized)
KESTREVAN_FAILURE_KIND(UnknownFailure, Unknown)

#undef KESTREVAN_FAILURE_KIND

// A match's analysis is still being prepared by the backend: the caller tries again later. Built
// without arguments it is the one the analysis data hands out.
class PgaProcessingFailure : public Failure {
public:
    static constexpr char kMessage[] = "Match is still being analyzed";
    static constexpr char kCode[] = "PGA_PROCESSING";

    explicit PgaProcessingFailure(QString message = QString::fromLatin1(kMessage),
                                  std::optional<QString> code = QString::fromLatin1(kCode))
        : Failure(FailureKind::PgaProcessing, std::move(message), std::move(code))
    {
    }
};

// The outcome of a repository call: data or a failure, and whether the data came from the local
// cache. Feature result records are instances of this.
template <class T>
struct DataResult {
    std::optional<T> data;
    std::optional<Failure> failure;
    bool fromCache = false;

    static DataResult success(T value, bool cached = false) { return {std::move(value), std::nullopt, cached}; }
    static DataResult error(Failure f) { return {std::nullopt, std::move(f), false}; }

    bool isSuccess() const { return data.has_value(); }
};

} // namespace kestrevan
