#include "core/services/error_reports/report_event.h"

#include "core/utils/secret_redactor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace kestrevan {

namespace {

const QString kReplacement = QString::fromLatin1(SecretRedactor::kReplacement);

// Frames oldest first, as the service expects; "#3 " prefixes are dropped.
OrderedJsonArray stackFrames(const QString &trace, const TextRedaction &redact)
{
    QStringList lines = trace.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    OrderedJsonArray frames;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = it->trimmed();
        if (line.startsWith(QLatin1Char('#'))) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            if (space > 0)
                line = line.mid(space + 1);
        }
        if (!line.isEmpty())
            frames.append(OrderedJsonObject().insert(QStringLiteral("function"), redact(line)));
    }
    return frames;
}

} // namespace

QString ReportEvent::newEventId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool ReportEvent::hasContext(const QString &name) const
{
    return std::any_of(contexts.cbegin(), contexts.cend(), [&](const auto &c) { return c.first == name; });
}

OrderedFields ReportEvent::context(const QString &name) const
{
    for (const auto &[contextName, fields] : contexts)
        if (contextName == name)
            return fields;
    return {};
}

void ReportEvent::setContext(const QString &name, const OrderedFields &fields)
{
    for (auto &entry : contexts) {
        if (entry.first == name) {
            entry.second = fields;
            return;
        }
    }
    contexts.append({name, fields});
}

QString reportTimestamp(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QJsonValue redactJsonValue(const QJsonValue &value, const TextRedaction &redact)
{
    if (value.isString())
        return redact(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(redactJsonValue(item, redact));
        return out;
    }
    if (value.isObject()) {
        const QJsonObject in = value.toObject();
        QJsonObject out;
        for (auto it = in.begin(); it != in.end(); ++it) {
            const QJsonValue &member = it.value();
            const bool scalar = !member.isObject() && !member.isArray() && !member.isNull();
            out.insert(it.key(), scalar && SecretRedactor::isSecretName(it.key())
                                     ? QJsonValue(kReplacement)
                                     : redactJsonValue(member, redact));
        }
        return out;
    }
    return value;
}

OrderedFields redactFields(const OrderedFields &fields, const TextRedaction &redact)
{
    OrderedFields out;
    for (const auto &[name, value] : fields.entries()) {
        if (!value.isObject() && !value.isArray() && !value.isNull() && SecretRedactor::isSecretName(name))
            out.insert(name, kReplacement);
        else
            out.insert(name, redactJsonValue(value, redact));
    }
    return out;
}

QByteArray encodeReportEvent(const ReportEvent &event, const QString &sdkVersion, const TextRedaction &redact)
{
    const bool transaction = event.kind == ReportEvent::Kind::Transaction;
    OrderedJsonObject json;
    json.insert(QStringLiteral("event_id"), event.eventId);
    if (transaction) {
        json.insert(QStringLiteral("type"), QStringLiteral("transaction"));
        json.insert(QStringLiteral("transaction"), redact(event.transaction));
        json.insert(QStringLiteral("start_timestamp"),
                    reportTimestamp(event.startTimestamp.value_or(event.timestamp)));
    }
    json.insert(QStringLiteral("timestamp"), reportTimestamp(event.timestamp));
    json.insert(QStringLiteral("platform"), QStringLiteral("native"));
    if (!transaction)
        json.insert(QStringLiteral("level"), event.level);
    if (event.release)
        json.insert(QStringLiteral("release"), *event.release);
    if (event.message)
        json.insert(QStringLiteral("message"),
                    OrderedJsonObject().insert(QStringLiteral("formatted"), redact(*event.message)));
    if (event.exception) {
        OrderedJsonObject exception;
        exception.insert(QStringLiteral("type"), redact(event.exception->type));
        exception.insert(QStringLiteral("value"), redact(event.exception->value));
        const OrderedJsonArray frames = stackFrames(event.exception->stackTrace, redact);
        if (frames.size() > 0)
            exception.insert(QStringLiteral("stacktrace"),
                             OrderedJsonObject().insert(QStringLiteral("frames"), frames));
        json.insert(
            QStringLiteral("exception"),
            OrderedJsonObject().insert(QStringLiteral("values"), OrderedJsonArray().append(exception)));
    }
    if (!event.tags.isEmpty())
        json.insert(QStringLiteral("tags"), redactFields(event.tags, redact).toOrderedJson());

    OrderedJsonObject contexts;
    for (const auto &[name, fields] : event.contexts)
        contexts.insert(name, redactFields(fields, redact).toOrderedJson());
    if (contexts.size() > 0)
        json.insert(QStringLiteral("contexts"), contexts);

    if (!event.fingerprint.isEmpty()) {
        OrderedJsonArray fingerprint;
        for (const QString &part : event.fingerprint)
            fingerprint.append(redact(part));
        json.insert(QStringLiteral("fingerprint"), fingerprint);
    }
    if (event.userId)
        json.insert(QStringLiteral("user"), OrderedJsonObject().insert(QStringLiteral("id"), *event.userId));
    if (!event.breadcrumbs.isEmpty()) {
        OrderedJsonArray crumbs;
        for (const ReportBreadcrumb &crumb : event.breadcrumbs) {
            OrderedJsonObject item;
            item.insert(QStringLiteral("timestamp"), reportTimestamp(crumb.timestamp));
            item.insert(QStringLiteral("level"), crumb.level);
            if (!crumb.category.isEmpty())
                item.insert(QStringLiteral("category"), redact(crumb.category));
            item.insert(QStringLiteral("message"), redact(crumb.message));
            if (!crumb.data.isEmpty())
                item.insert(QStringLiteral("data"), redactFields(crumb.data, redact).toOrderedJson());
            crumbs.append(item);
        }
        json.insert(QStringLiteral("breadcrumbs"),
                    OrderedJsonObject().insert(QStringLiteral("values"), crumbs));
    }
    if (transaction)
        json.insert(QStringLiteral("spans"), OrderedJsonArray());
    json.insert(QStringLiteral("sdk"), OrderedJsonObject()
                                           .insert(QStringLiteral("name"), QStringLiteral("kestrevan"))
                                           .insert(QStringLiteral("version"), sdkVersion));
    return json.toJson();
}

} // namespace kestrevan
