#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kestrevan {

// One item of an envelope: its type ("event", "transaction", "attachment") and payload.
struct EnvelopeItem {
    QString type;
    QByteArray payload;
    QString filename;    // attachments only
    QString contentType; // attachments only
};

// The service's newline-delimited envelope: a header line {"event_id", "sent_at", "dsn"}, then
// for every item a header line {"type", "length", ...} and its payload on the following line.
QByteArray encodeEnvelope(const QString &eventId, const QString &dsn, const QDateTime &sentAt,
                          const QList<EnvelopeItem> &items);

} // namespace kestrevan
