/*
 * Prepares a coach failure report for sending: texts are redacted first, then cut to fixed limits.
 * sanitized() treats message, fingerprint, tags and dump itself and passes extras, heartbeat and
 * forensics to sanitizedReportContext(), which redacts the fields, shrinks each value recursively
 * and keeps the entries that fit a byte budget. Both return new objects and leave their input
 * alone, so they share no state. The text form of the failure classes is mapped here too.
 */
#include "core/services/coach/forensics/coach_failure_report.h"

#include "core/services/error_reports/report_event.h"
#include "core/utils/secret_redactor.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kestrevan {

namespace {

QString redacted(const QString &text) { return SecretRedactor::redact(text); }

QString cutFront(const QString &text, qsizetype limit) { return text.size() > limit ? text.left(limit) : text; }

// Top-level values enter at depth 1, so a container seven levels further in reaches depth 8 and is
// replaced by its compact JSON text. That stop also bounds the recursion. Numbers, booleans and
// null pass unchanged; strings and nested keys are cut.
QJsonValue bounded(const QJsonValue &value, int depth)
{
    if (value.isString())
        return cutFront(value.toString(), CoachFailureReport::kMaxContextTextChars);
    if (!value.isArray() && !value.isObject())
        return value;
    if (depth >= CoachFailureReport::kMaxContextDepth) {
        // Too deep to keep as structure: its text, cut.
        const QJsonDocument document =
            value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
        return cutFront(QString::fromUtf8(document.toJson(QJsonDocument::Compact)),
                        CoachFailureReport::kMaxContextTextChars);
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(bounded(item, depth + 1));
        return out;
    }
    const QJsonObject in = value.toObject();
    QJsonObject out;
    for (auto it = in.begin(); it != in.end(); ++it)
        out.insert(cutFront(it.key(), CoachFailureReport::kMaxContextTextChars), bounded(it.value(), depth + 1));
    return out;
}

// Room kept for the count of omitted entries.
constexpr qsizetype kContextBudget = CoachFailureReport::kMaxContextBytes - 64;

// Measures the UTF-8 bytes of the entry as an object of its own. The two braces counted each time
// cover the comma between entries: {"a":1} counts 7 where it adds 6 to a larger object, so the sum
// never falls below the real size.
qsizetype encodedSize(const QString &key, const QJsonValue &value)
{
    return QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact).size();
}

} // namespace

QString coachFailureClassText(CoachFailureClass failureClass)
{
    switch (failureClass) {
    case CoachFailureClass::coachWontLaunch:
        return QStringLiteral("coach_wont_launch");
    case CoachFailureClass::coachWontStart:
        return QStringLiteral("coach_wont_start");
    case CoachFailureClass::coachCrashed:
        return QStringLiteral("coach_crashed");
    case CoachFailureClass::coachHung:
        return QStringLiteral("coach_hung");
    case CoachFailureClass::sentinelDead:
        return QStringLiteral("sentinel_dead");
    case CoachFailureClass::observabilityMisconfigured:
        return QStringLiteral("observability_misconfigured");
    case CoachFailureClass::coachRecovered:
        return QStringLiteral("coach_recovered");
    case CoachFailureClass::coachRestartPaused:
        return QStringLiteral("coach_restart_paused");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new class lacks its text.
    return QStringLiteral("unknown");
}

QJsonObject sanitizedReportContext(const OrderedFields &fields)
{
    const OrderedFields clean = redactFields(fields, redacted);
    QJsonObject out;
    qsizetype used = 0;
    qsizetype omitted = 0;
    for (const auto &[rawKey, rawValue] : clean.entries()) {
        const QString key = cutFront(rawKey, CoachFailureReport::kMaxContextTextChars);
        const QJsonValue value = bounded(rawValue, 1);
        // With 60000 of the 65472 bytes used, an entry of 6000 is omitted, while a following one
        // of 5000 is kept.
        const qsizetype size = encodedSize(key, value);
        // What does not fit is left out; a smaller entry after it may still fit.
        if (used + size > kContextBudget) {
            ++omitted;
            continue;
        }
        used += size;
        out.insert(key, value);
    }
    if (omitted > 0)
        out.insert(QLatin1String(CoachFailureReport::kOmittedKey), omitted);
    return out;
}

CoachFailureReport CoachFailureReport::sanitized() const
{
    CoachFailureReport out;
    out.level = level;
    out.message = cutFront(redacted(message), kMaxMessageChars);
    for (const QString &part : fingerprint.mid(0, kMaxFingerprintParts))
        out.fingerprint.append(cutFront(redacted(part), kMaxFingerprintChars));
    for (const auto &[key, value] : tags.entries()) {
        if (out.tags.size() >= kMaxTags)
            break;
        // The name test sees the uncut key; a secret name has its whole value replaced, whatever
        // redaction would find in it.
        out.tags.insert(cutFront(redacted(key), kMaxTagKeyChars),
                        cutFront(SecretRedactor::isSecretName(key) ? QString::fromLatin1(SecretRedactor::kReplacement)
                                                                   : redacted(value.toString()),
                                 kMaxTagValueChars));
    }
    out.extras = OrderedFields::fromJsonObject(sanitizedReportContext(extras));
    if (heartbeat)
        out.heartbeat = sanitizedReportContext(OrderedFields::fromJsonObject(*heartbeat));
    if (forensics)
        out.forensics = sanitizedReportContext(OrderedFields::fromJsonObject(*forensics));
    if (faulthandlerTail) {
        const QString tail = redacted(*faulthandlerTail);
        out.faulthandlerTail = tail.size() > kMaxFaulthandlerChars ? tail.right(kMaxFaulthandlerChars) : tail;
    }
    return out;
}

} // namespace kestrevan
