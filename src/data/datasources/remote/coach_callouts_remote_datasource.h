#pragma once

#include "core/network/http_headers.h"
#include "data/models/coach_callouts.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrevan {

class CoachHttpClient;
class HttpClient;

// A backend request of the callouts client that got no answer (no connection, time-out). Not an
// AppException: the editor shows its own text for it. The message is redacted.
class CalloutRequestError : public std::runtime_error {
public:
    explicit CalloutRequestError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Writes a "[CoachCallouts] ..." debug line: redacted, and cut to 512 characters, since the
// lines can carry backend bodies.
void logCoachCallouts(const QString &line);

// The fields a prompt update sends; absent ones are left as they are.
template <class Trigger>
struct PromptChanges {
    std::optional<QString> text;
    std::optional<Trigger> trigger;
    std::optional<QStringList> roles;
    std::optional<bool> enabled;
    std::optional<bool> chime;
    std::optional<bool> quietGate;
};

// The user's callout rules on the backend and the running coach's catalog. Every operation takes
// the user's token first and answers once, through `context`, on a later turn of the event
// loop; nothing arrives once `context` is gone. A failure comes as an exception: an AppException
// for an answer the backend refused, CalloutRequestError for no answer, JsonFormatError or
// JsonTypeError for a body that cannot be read.
class CoachCalloutsRemoteDatasource {
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using RulesDone = std::function<void(const CalloutRulesState &state, const std::exception_ptr &error)>;
    using IdDone = std::function<void(const QString &id, const std::exception_ptr &error)>;

    virtual ~CoachCalloutsRemoteDatasource() = default;

    virtual void getRules(const QString &token, QObject *context, RulesDone done) = 0;
    // Sends the override's present fields; `key` is a rule id or "<role>:<id>".
    virtual void putBuiltinOverride(const QString &token, const QString &key, const BuiltinOverride &fields,
                                    QObject *context, Done done) = 0;
    virtual void deleteBuiltinOverride(const QString &token, const QString &key, QObject *context, Done done) = 0;
    virtual void createCustomPrompt(const QString &token, const QString &text, const CalloutTrigger &trigger,
                                    const QStringList &roles, bool chime, bool quietGate, QObject *context,
                                    IdDone done) = 0;
    virtual void updateCustomPrompt(const QString &token, const QString &id,
                                    const PromptChanges<CalloutTrigger> &changes, QObject *context, Done done) = 0;
    virtual void deleteCustomPrompt(const QString &token, const QString &id, QObject *context, Done done) = 0;
    virtual void createConditionalPrompt(const QString &token, const QString &text,
                                         const ConditionalTrigger &trigger, const QStringList &roles,
                                         std::optional<bool> chime, std::optional<bool> quietGate,
                                         QObject *context, IdDone done) = 0;
    virtual void updateConditionalPrompt(const QString &token, const QString &id,
                                         const PromptChanges<ConditionalTrigger> &changes, QObject *context,
                                         Done done) = 0;
    virtual void deleteConditionalPrompt(const QString &token, const QString &id, QObject *context, Done done) = 0;
};

// The backend API's "/callouts/rules" endpoints, one plain request each (no retries, 15 s, only
// 200 counts), and the coach's GET /callout_catalog (3 s). The coach's last good catalog is kept
// in memory and in "callout_catalog_cache.json", which stand in for it while the coach is down.
class CoachCalloutsRemoteDatasourceImpl final : public CoachCalloutsRemoteDatasource {
public:
    static constexpr std::chrono::seconds kBackendLimit{15};
    static constexpr std::chrono::seconds kCatalogLimit{3};
    static constexpr char kCatalogCacheFileName[] = "callout_catalog_cache.json";
    static constexpr char kGenericSaveError[] = "Could not save your callout changes. Please try again.";
    static constexpr char kSessionExpired[] = "Session expired. Please sign in again.";

    struct Dependencies {
        // The coach's control client; none: no coach catalog is asked for.
        const CoachHttpClient *coach = nullptr;
        // Where the catalog cache lives (the application-support folder); empty: no disk cache.
        QString cacheDirectory;
    };

    explicit CoachCalloutsRemoteDatasourceImpl(Dependencies dependencies);
    ~CoachCalloutsRemoteDatasourceImpl() override;

    void getRules(const QString &token, QObject *context, RulesDone done) override;
    void putBuiltinOverride(const QString &token, const QString &key, const BuiltinOverride &fields,
                            QObject *context, Done done) override;
    void deleteBuiltinOverride(const QString &token, const QString &key, QObject *context, Done done) override;
    void createCustomPrompt(const QString &token, const QString &text, const CalloutTrigger &trigger,
                            const QStringList &roles, bool chime, bool quietGate, QObject *context,
                            IdDone done) override;
    void updateCustomPrompt(const QString &token, const QString &id, const PromptChanges<CalloutTrigger> &changes,
                            QObject *context, Done done) override;
    void deleteCustomPrompt(const QString &token, const QString &id, QObject *context, Done done) override;
    void createConditionalPrompt(const QString &token, const QString &text, const ConditionalTrigger &trigger,
                                 const QStringList &roles, std::optional<bool> chime, std::optional<bool> quietGate,
                                 QObject *context, IdDone done) override;
    void updateConditionalPrompt(const QString &token, const QString &id,
                                 const PromptChanges<ConditionalTrigger> &changes, QObject *context,
                                 Done done) override;
    void deleteConditionalPrompt(const QString &token, const QString &id, QObject *context, Done done) override;

    // The backend request headers, in order: the client-identity headers for the backend API
    // host, "X-API-Key", "Content-Type", "Accept".
    static HttpHeaders headers(const QString &token);
    // The first candidate that holds something: not none, not {} or [], and not an object
    // whose only lists are all empty. When none does, the last candidate.
    static std::optional<QJsonValue> firstNonEmpty(const QList<std::optional<QJsonValue>> &candidates);
    // The catalog reply kept in memory, if any.
    const std::optional<QJsonObject> &memoryCopy() const { return m_memoryCopy; }
    QString cacheFilePath() const;

private:
    using BodyDone = std::function<void(const QByteArray &body, const std::exception_ptr &error)>;

    // One backend request; `body` on status 200, else the mapped error.
    void send(const QByteArray &method, const QString &path, const QString &token,
              const std::optional<QByteArray> &body, QObject *context, BodyDone done);
    // A write whose reply is not read, to the path `path` builds; one that cannot be built is
    // refused without a request.
    void write(const QByteArray &method, const std::function<QString()> &path, const QString &token,
               const std::optional<QByteArray> &body, QObject *context, Done done);
    void create(const QString &path, const QString &token, const QByteArray &body, QObject *context, IdDone done);
    // The coach's fresh catalog reply, or none.
    void fetchLocalCatalog(std::function<void(std::optional<QJsonObject>)> done);
    std::optional<QJsonObject> readCatalogCache() const;
    void writeCatalogCache(const QJsonObject &reply) const;

    Dependencies m_deps;
    std::unique_ptr<QObject> m_guard; // the context of the steps that touch this object
    std::unique_ptr<HttpClient> m_http;
    std::optional<QJsonObject> m_memoryCopy;
};

} // namespace kestrevan
