/*
 * Stores and reads the player's consent through ConsentClient, and decides from the newest record
 * whether consent must be asked again and which milestones are open. Methods that need two
 * requests chain them, the second starting in the first one's callback. Those callbacks hold the
 * client's address, so the client has to outlive the requests. Failures are handled in two ways:
 * getConsentSnapshot and needsReconsentForSteamId turn them into an ordinary answer, while the
 * record and milestone methods hand the error to `done`.
 */
#include "core/services/consent/consent_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/consent/consent_client.h"
#include "core/utils/ordered_json.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>
#include <QJsonDocument>
#include <QStringList>

namespace kestrevan {

namespace {

// The key under which a record carries its own identifier, needed to update that record.
const QString kDocId = QStringLiteral("_doc_id");

// Log through this rather than qDebug directly, so that steam ids and error texts pass the
// redactor first.
void consentLog(const QString &line)
{
    qDebug().noquote() << SecretRedactor::redact(line);
}

void logStack()
{
    consentLog(QStringLiteral("[ConsentService] Stack trace: ") + currentStackTrace());
}

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A version as received: text, else empty.
QString versionOf(const QJsonObject &object, const char *key)
{
    // A missing key or a value of another type, such as the number 2, counts as no version.
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Empty text means there is no usable identifier; the milestone methods then send no update.
QString docIdOf(const QJsonObject &record)
{
    const QJsonValue id = record.value(kDocId);
    return id.isString() ? id.toString() : QString();
}

} // namespace

QString consentLookupName(ConsentLookup lookup)
{
    // Without a default case, compilers that check switches can point out a new enumerator left
    // out here. The return below serves values outside the enumeration.
    switch (lookup) {
    case ConsentLookup::hasConsent:
        return QStringLiteral("hasConsent");
    case ConsentLookup::noConsent:
        return QStringLiteral("noConsent");
    case ConsentLookup::unavailable:
        return QStringLiteral("unavailable");
    }
    return QStringLiteral("unavailable");
}

ConsentService &ConsentService::instance()
{
    return ProcessInstance<ConsentService>::get();
}

// Relies on the client's newest-first order. No records gives nullopt with a null error, which
// callers can tell from a failed request.
void ConsentService::getLatestConsentRecord(QObject *context, RecordDone done)
{
    m_api.getConsentRecords(context, [done](const QList<QJsonObject> &records, const std::exception_ptr &error) {
        if (error)
            return done(std::nullopt, error);
        done(records.isEmpty() ? std::nullopt : std::optional(records.first()), nullptr);
    });
}

// Reads the legal versions, then posts a record naming them. A failed read does not lose the
// player's choice: the record is still posted, with the default versions. steamId is only logged
// and is not part of the record.
void ConsentService::recordConsent(const QString &steamId, bool telemetryConsent, QObject *context, TextDone done)
{
    ConsentClient *api = &m_api;
    m_api.getLegalVersions(context, [api, steamId, telemetryConsent, context, done](const QJsonObject &versions,
                                                                                   const std::exception_ptr &error) {
        QString terms = QString::fromLatin1(kDefaultLegalVersion);
        QString privacy = terms;
        if (error) {
            consentLog(QStringLiteral("[ConsentService] Failed to read legal versions: ") + errorText(error));
            logStack();
        } else {
            // Each version falls back on its own. An answer with terms " 1.2 " and an empty
            // privacy version records terms 1.2 and the default for privacy.
            const QString readTerms = versionOf(versions, "terms_of_use_version").trimmed();
            const QString readPrivacy = versionOf(versions, "privacy_policy_version").trimmed();
            if (!readTerms.isEmpty())
                terms = readTerms;
            if (!readPrivacy.isEmpty())
                privacy = readPrivacy;
            consentLog(QStringLiteral("[ConsentService] Using legal versions for new consent: terms=%1, privacy=%2")
                    .arg(terms, privacy));
        }
        // The milestones start as false, which isMilestonePending reads as still pending.
        OrderedJsonObject record;
        record.insert(QStringLiteral("telemetry_consent"), telemetryConsent)
            .insert(QStringLiteral("terms_of_use_version"), terms)
            .insert(QStringLiteral("privacy_policy_version"), privacy)
            .insert(QStringLiteral("consent_method"), QString::fromLatin1(kConsentMethod))
            .insert(QString::fromLatin1(kMilestoneProfile), false)
            .insert(QString::fromLatin1(kMilestoneAccountCreated), false)
            .insert(QString::fromLatin1(kMilestoneFirstCoachMatch), false);
        consentLog(QStringLiteral("[ConsentService] POSTing consent record for steamId=") + steamId);
        api->createConsentRecord(record, context, [done](const QString &id, const std::exception_ptr &postError) {
            if (postError) {
                consentLog(QStringLiteral("[ConsentService] recordConsent failed: ") + errorText(postError));
                logStack();
                return done({}, postError);
            }
            consentLog(QStringLiteral("[ConsentService] Consent record added with doc_id: ") + id);
            done(id, nullptr);
        });
    });
}

void ConsentService::getConsentSnapshot(const QString &steamId, QObject *context,
                                        std::function<void(const ConsentSnapshot &)> done)
{
    // A failed request is kept apart from an empty list: `unavailable` says nothing about the
    // player's consent, while `noConsent` means the backend answered and has no record.
    m_api.getConsentRecords(context, [steamId, done](const QList<QJsonObject> &records, const std::exception_ptr &error) {
        if (error) {
            consentLog(QStringLiteral("[ConsentService] getConsentSnapshot failed for steamId=%1 (treating as unavailable, "
                               "keeping local state): %2")
                    .arg(steamId, errorText(error)));
            return done({ConsentLookup::unavailable, std::nullopt});
        }
        if (records.isEmpty())
            return done({ConsentLookup::noConsent, std::nullopt});
        const QJsonValue telemetry = records.first().value(QLatin1String("telemetry_consent"));
        // A record whose telemetry value is missing or not a boolean still counts as consent, but
        // with the choice left unknown rather than taken as false.
        done({ConsentLookup::hasConsent, telemetry.isBool() ? std::optional(telemetry.toBool()) : std::nullopt});
    });
}

// Compares the current legal versions with those in the newest record. Failures, empty remote
// versions and a player without records all answer false, so only a real difference asks the
// player again.
void ConsentService::needsReconsentForSteamId(const QString &steamId, QObject *context, std::function<void(bool)> done)
{
    consentLog(QStringLiteral("[ConsentService] Checking re-consent for steamId=") + steamId);
    // Shared by both requests; the error is logged and the caller just sees false.
    auto fail = [done](const std::exception_ptr &error) {
        consentLog(QStringLiteral("[ConsentService] needsReconsentForSteamId failed: ") + errorText(error));
        logStack();
        done(false);
    };
    ConsentClient *api = &m_api;
    m_api.getLegalVersions(context, [api, context, done, fail](const QJsonObject &versions, const std::exception_ptr &error) {
        if (error)
            return fail(error);
        const QString terms = versionOf(versions, "terms_of_use_version");
        const QString privacy = versionOf(versions, "privacy_policy_version");
        consentLog(QStringLiteral("[ConsentService] Remote legal versions: terms=%1, privacy=%2").arg(terms, privacy));
        // Checked before the records are requested, as with nothing to compare against the second
        // request would be wasted.
        if (terms.isEmpty() && privacy.isEmpty()) {
            consentLog(QStringLiteral("[ConsentService] Remote legal versions empty - skipping re-consent"));
            return done(false);
        }
        api->getConsentRecords(context, [terms, privacy, done, fail](const QList<QJsonObject> &records,
                                                                     const std::exception_ptr &recordsError) {
            if (recordsError)
                return fail(recordsError);
            if (records.isEmpty()) {
                consentLog(QStringLiteral("[ConsentService] No prior consent record found - treating as first-time consent"));
                return done(false);
            }
            const QString lastTerms = versionOf(records.first(), "terms_of_use_version");
            const QString lastPrivacy = versionOf(records.first(), "privacy_policy_version");
            consentLog(QStringLiteral("[ConsentService] Last consent versions: terms=%1, privacy=%2").arg(lastTerms, lastPrivacy));
            // An empty remote version is left out of the comparison. With remote terms 2 and no
            // remote privacy version, a record holding terms 1 gives true and one holding terms 2
            // gives false. A record without a terms version also differs from 2. The test is plain
            // inequality, so an older remote version counts as a mismatch too.
            const bool termsMismatch = !terms.isEmpty() && terms != lastTerms;
            const bool policyMismatch = !privacy.isEmpty() && privacy != lastPrivacy;
            consentLog(QStringLiteral("[ConsentService] Mismatch check: termsMismatch=%1, policyMismatch=%2")
                    .arg(flagText(termsMismatch), flagText(policyMismatch)));
            done(termsMismatch || policyMismatch);
        });
    });
}

void ConsentService::isMilestonePending(const QString &field, QObject *context, FlagDone done)
{
    getLatestConsentRecord(context, [field, done](const std::optional<QJsonObject> &record, const std::exception_ptr &error) {
        if (error)
            return done(false, error);
        const QJsonValue value = record ? record->value(field) : QJsonValue();
        // Only a stored true means completed. False, a missing field, a value of another type and
        // a missing record all count as pending.
        done(value.isBool() ? !value.toBool() : true, nullptr);
    });
}

void ConsentService::markMilestoneCompleted(const QString &field, QObject *context, Done done)
{
    ConsentClient *api = &m_api;
    getLatestConsentRecord(context, [api, field, context, done](const std::optional<QJsonObject> &record,
                                                                const std::exception_ptr &error) {
        if (error)
            return done(error);
        const QString id = record ? docIdOf(*record) : QString();
        // Nothing to update is not an error: the caller gets a null error, just as after a
        // successful update.
        if (id.isEmpty())
            return done(nullptr);
        api->updateConsentRecord(id, OrderedJsonObject().insert(field, true), context, done);
    });
}

// Adds the milestone fields that the newest record lacks, as false. steamId only decides whether
// to run at all; the record is found through the client.
void ConsentService::ensureMilestoneFieldsOnLatestConsent(const QString &steamId, QObject *context, Done done)
{
    if (steamId.isEmpty()) {
        // Queued so that `done` never runs before this method has returned, not even on this early
        // way out.
        QMetaObject::invokeMethod(context, [done] { done(nullptr); }, Qt::QueuedConnection);
        return;
    }
    ConsentClient *api = &m_api;
    getLatestConsentRecord(context, [api, context, done](const std::optional<QJsonObject> &record,
                                                         const std::exception_ptr &error) {
        if (error)
            return done(error);
        const QString id = record ? docIdOf(*record) : QString();
        if (id.isEmpty())
            return done(nullptr);
        OrderedJsonObject missing;
        for (const char *field : {kMilestoneAccountCreated, kMilestoneProfile, kMilestoneFirstCoachMatch}) {
            const QJsonValue value = record->value(QLatin1String(field));
            // Only absent or null fields are filled, so a completed milestone is not reset. If
            // account created is true, profile is null and the coach match field is absent, the
            // update holds the last two and leaves the first alone.
            if (value.isUndefined() || value.isNull())
                missing.insert(QLatin1String(field), false);
        }
        // A complete record needs no request, so repeated calls cost only the read.
        if (missing.isEmpty())
            return done(nullptr);
        consentLog(QStringLiteral("[ConsentService] Backfilling milestone fields on %1: %2")
                .arg(id, QString::fromUtf8(missing.toJson())));
        api->updateConsentRecord(id, missing, context, done);
    });
}

} // namespace kestrevan
