#pragma once

#include "core/network/request_options.h"
#include "core/services/consent/consent_client.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace kestrevan {

class AuthLocalDataSource;
class HttpClient;
class OrderedJsonObject;

// The backend's consent records, legal versions and analytics id mapping. Keyed requests send
// the API token the sign-in set, else the keychain's "api_key". Every request fails on a
// transport error and on a status outside 200-299. Answers come through `context`; none arrives
// once it is gone.
class ConsentApiService final : public ConsentClient {
public:
    using BaseUrl = std::function<QString()>;

    static constexpr std::chrono::seconds kTimeout{10}; // connect, send and receive alike
    static constexpr int kRecordLimit = 5;
    static constexpr char kNoApiKey[] = "[ConsentApiService] No API key available";

    // `local` is the keychain fallback for the API token; `baseUrl` gives the backend API host
    // when the client is first made (by default the configured one).
    explicit ConsentApiService(std::shared_ptr<AuthLocalDataSource> local, BaseUrl baseUrl = {});
    ~ConsentApiService() override;
    ConsentApiService(const ConsentApiService &) = delete;
    ConsentApiService &operator=(const ConsentApiService &) = delete;

    // The one start-up created.
    static ConsentApiService &instance();

    // The sign-in's session token; a request in flight keeps the one it read.
    void setApiToken(const std::optional<QString> &token) override { m_apiToken = token; }
    void clearApiToken() override { m_apiToken.reset(); }
    std::optional<QString> apiToken() const { return m_apiToken; }

    // GET "/consent/records?limit=5": the object entries of "records", newest first.
    void getConsentRecords(QObject *context, RecordsDone done) override;
    // POST "/consent/records": the new record's "doc_id", or empty text.
    void createConsentRecord(const OrderedJsonObject &record, QObject *context, TextDone done) override;
    // PATCH "/consent/records/<id>". The id comes from a server reply: it must be 1-128 of
    // letters, digits, "-", "_", "." or "~" (not "." or ".."), and travels percent-encoded.
    void updateConsentRecord(const QString &recordId, const OrderedJsonObject &fields, QObject *context,
                             Done done) override;
    // GET "/consent/legal-versions" without the key: the body object, or an empty one.
    void getLegalVersions(QObject *context, ObjectDone done) override;
    // POST "/posthog-mapping" {"distinct_id"}.
    void savePosthogMapping(const QString &distinctId, QObject *context, Done done) override;

    // True for an identifier that may name a record in a request path.
    static bool isValidRecordId(const QString &recordId);

private:
    using ResponseDone = std::function<void(const QJsonValue &body, const std::exception_ptr &error)>;

    // The API token, else the keychain's; fails with kNoApiKey.
    void requireApiKey(QObject *context, std::function<void(const QString &key, const std::exception_ptr &error)> done);
    void send(const QByteArray &method, const QString &path, const QueryParameters &query,
              const std::optional<QByteArray> &body, bool keyed, QObject *context, ResponseDone done);
    HttpClient &client();

    std::shared_ptr<AuthLocalDataSource> m_local;
    BaseUrl m_baseUrl;
    std::optional<QString> m_apiToken;
    std::unique_ptr<HttpClient> m_client;
};

} // namespace kestrevan
