#pragma once

#include <QJsonObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QObject;

namespace kestrevan {

class ConsentClient;

// What the newest consent record says, in this order.
enum class ConsentLookup { hasConsent, noConsent, unavailable };

QString consentLookupName(ConsentLookup lookup);

struct ConsentSnapshot {
    ConsentLookup lookup = ConsentLookup::unavailable;
    std::optional<bool> telemetryConsent; // only when the newest record holds a boolean
};

// The rules over the user's consent records: record a consent, read the newest as a snapshot,
// tell whether changed terms must be accepted again, and the one-time milestone flags. Answers
// come through `context`; none arrives once it is gone.
class ConsentService {
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using TextDone = std::function<void(const QString &text, const std::exception_ptr &error)>;
    using FlagDone = std::function<void(bool value, const std::exception_ptr &error)>;
    using RecordDone = std::function<void(const std::optional<QJsonObject> &record, const std::exception_ptr &error)>;

    static constexpr char kMilestoneProfile[] = "_is_mls_pp";
    static constexpr char kMilestoneAccountCreated[] = "_is_mls_ac";
    static constexpr char kMilestoneFirstCoachMatch[] = "_is_mls_firstcoachmatch";
    static constexpr char kDefaultLegalVersion[] = "v1.0";
    static constexpr char kConsentMethod[] = "clickwrap_checkbox";

    // `api` must outlive the service.
    explicit ConsentService(ConsentClient &api) : m_api(api) {}

    // The one start-up created.
    static ConsentService &instance();
    ConsentClient &api() const { return m_api; }

    // Posts a new record with the current legal versions ("v1.0" when unreadable or empty) and
    // answers its identifier; fails when the post fails.
    void recordConsent(const QString &steamId, bool telemetryConsent, QObject *context, TextDone done);
    // Never fails: a failure answers `unavailable`.
    void getConsentSnapshot(const QString &steamId, QObject *context, std::function<void(const ConsentSnapshot &)> done);
    // Whether the remote legal versions differ from the newest record's; never fails (false).
    void needsReconsentForSteamId(const QString &steamId, QObject *context, std::function<void(bool)> done);
    // True unless the newest record holds the field as a boolean true; fails when the records
    // cannot be read.
    void isMilestonePending(const QString &field, QObject *context, FlagDone done);
    // Sets the field true on the newest record, when it has an identifier.
    void markMilestoneCompleted(const QString &field, QObject *context, Done done);
    // Writes false for each milestone field the newest record lacks or holds as null.
    void ensureMilestoneFieldsOnLatestConsent(const QString &steamId, QObject *context, Done done);
    // The newest record, or none when there is none.
    void getLatestConsentRecord(QObject *context, RecordDone done);

private:
    ConsentClient &m_api;
};

} // namespace kestrevan
