#pragma once

#include "core/network/backend_http_client.h"
#include "data/models/mini_goals/mini_goals_document.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

class ErrorSink;

// The player's mini-goals document from the statistics service.
class MiniGoalsRemoteDataSource {
public:
    using Done = std::function<void(const std::optional<MiniGoalsDocument> &document)>;

    virtual ~MiniGoalsRemoteDataSource() = default;

    // The document, or none for anything else. Never fails; delivered on `context`'s thread on a
    // later turn of the event loop, never once it is gone.
    virtual void fetchMiniGoals(const QString &steamId, QObject *context, Done done) = 0;
};

// GET "/player/<Steam id>/minigoals" with the client's defaults. A Steam id that is not all
// digits is not sent. Each failure leaves at most one "[MiniGoals]" line and one error report.
class MiniGoalsRemoteDataSourceImpl final : public MiniGoalsRemoteDataSource {
public:
    static constexpr int kLoggedKeys = 6; // of a 200 body that is not a document
    static inline const QString kFetchFailed = QStringLiteral("mini_goals_fetch_failed");
    static inline const QString kParseFailed = QStringLiteral("mini_goals_parse_failed");

    // `client`: BackendHttpClient::statsApi with the session token; reports go to `errors`
    // (null: none).
    MiniGoalsRemoteDataSourceImpl(BackendHttpClient client, ErrorSink *errors)
        : m_client(std::move(client)), m_errors(errors)
    {
    }

    void fetchMiniGoals(const QString &steamId, QObject *context, Done done) override;

private:
    BackendHttpClient m_client;
    ErrorSink *m_errors;
};

} // namespace kestrevan
