#include "core/services/error_reports/envelope.h"

#include "core/services/error_reports/report_event.h"
#include "core/utils/ordered_json.h"

namespace kestrevan {

QByteArray encodeEnvelope(const QString &eventId, const QString &dsn, const QDateTime &sentAt,
                          const QList<EnvelopeItem> &items)
{
    QByteArray out = OrderedJsonObject()
                         .insert(QStringLiteral("event_id"), eventId)
                         .insert(QStringLiteral("sent_at"), reportTimestamp(sentAt))
                         .insert(QStringLiteral("dsn"), dsn)
                         .toJson();
    out += '\n';
    for (const EnvelopeItem &item : items) {
        OrderedJsonObject header;
        header.insert(QStringLiteral("type"), item.type);
        header.insert(QStringLiteral("length"), qint64(item.payload.size()));
        if (!item.filename.isEmpty())
            header.insert(QStringLiteral("filename"), item.filename);
        if (!item.contentType.isEmpty())
            header.insert(QStringLiteral("content_type"), item.contentType);
        out += header.toJson();
        out += '\n';
        out += item.payload;
        out += '\n';
    }
    return out;
}

} // namespace kestrevan
