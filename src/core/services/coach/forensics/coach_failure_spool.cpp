/*
 * Maps one spooled JSON event to a report in a single pass, without touching files or shared
 * mutable state. Each part of the report is read from its own key, so an odd value in one does not
 * stop the others from being used. Fixed relay tags go in before the event's tags, and the spool
 * id and time go in after the event's extras.
 */
#include "core/services/coach/forensics/coach_failure_spool.h"

#include "core/services/coach/status/coach_status_json.h"

#include <QJsonArray>

namespace kestrevan {

namespace {

const QString kComponent = QStringLiteral("frontend_monitor");

QString levelOf(const QJsonValue &level)
{
    // Compared exactly: "Warning" is not a level the coach writes, so it reports as an error.
    if (level == QJsonValue(QStringLiteral("warning")))
        return QString::fromLatin1(report_level::kWarning);
    if (level == QJsonValue(QStringLiteral("fatal")))
        return QString::fromLatin1(report_level::kFatal);
    // A missing level, a number or a text such as "info" also ends here.
    return QString::fromLatin1(report_level::kError);
}

} // namespace

CoachFailureReport reportFromSpoolEvent(const QJsonObject &event, const QString &reporterName)
{
    // Read once for two uses: without a class, the default fingerprint ends in "event" and no
    // failure_class tag is set here.
    const std::optional<QString> failureClass = statusText(event.value(QStringLiteral("failure_class")));
    CoachFailureReport report;

    const QJsonValue fingerprint = event.value(QStringLiteral("fingerprint"));
    if (fingerprint.isArray()) {
        // A part without usable text becomes an empty string, so later parts keep their positions.
        // An empty array adds nothing and does not get the default pair.
        for (const QJsonValue &part : fingerprint.toArray())
            report.fingerprint.append(statusText(part).value_or(QString()));
    } else {
        report.fingerprint = {QStringLiteral("coach_spooled"), failureClass.value_or(QStringLiteral("event"))};
    }

    report.message = statusText(event.value(QStringLiteral("message")))
                         .value_or(QStringLiteral("Relayed coach event (spooled)"));

    report.tags.insert(QStringLiteral("reporter"), reporterName);
    report.tags.insert(QStringLiteral("component"), kComponent);
    report.tags.insert(QStringLiteral("relayed_by"), kComponent);
    if (failureClass)
        report.tags.insert(QStringLiteral("failure_class"), *failureClass);
    const QJsonValue tags = event.value(QStringLiteral("tags"));
    if (tags.isObject()) {
        const QJsonObject object = tags.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            report.tags.insert(it.key(), statusText(it.value()).value_or(QString()));
    }

    const QJsonValue extra = event.value(QStringLiteral("extra"));
    // This assignment replaces the whole set of extras, so it must come before the two inserts
    // below, or they would be lost.
    if (extra.isObject())
        report.extras = OrderedFields::fromJsonObject(extra.toObject());
    // Both always set: a missing key travels as null.
    report.extras.insert(QStringLiteral("spooled_id"), event.value(QStringLiteral("id")).isUndefined()
                                                           ? QJsonValue(QJsonValue::Null)
                                                           : event.value(QStringLiteral("id")));
    report.extras.insert(QStringLiteral("spooled_ts"), event.value(QStringLiteral("ts")).isUndefined()
                                                           ? QJsonValue(QJsonValue::Null)
                                                           : event.value(QStringLiteral("ts")));

    report.level = levelOf(event.value(QStringLiteral("level")));
    return report;
}

} // namespace kestrevan
