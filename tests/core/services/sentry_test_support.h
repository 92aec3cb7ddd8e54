/*
 * Gives tests a fixed application identity and a parser that turns an uploaded Sentry envelope
 * back into headers and items to assert on. parseEnvelope walks the raw body once and fills a
 * ParsedEnvelope, whose lookups then search the items by type and decode a payload on demand.
 * Callers check valid first, since a body that breaks off early still yields the items read up to
 * that point.
 */
#pragma once

#include "platform/package_info.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace kestrevan::test {

class FixedPackageInfo final : public platform::PackageInfo {
public:
    QString appName() const override { return QStringLiteral("Kestrevan"); }
    QString packageName() const override { return QStringLiteral("kestrevan"); }
    QString version() const override { return QStringLiteral("1.2.3"); }
    QString buildNumber() const override { return QStringLiteral("45"); }
};

// One envelope as the ingestion endpoint received it.
struct ParsedEnvelope {
    QJsonObject header;
    struct Item {
        QJsonObject header;
        QByteArray payload;
        QJsonObject json() const { return QJsonDocument::fromJson(payload).object(); }
    };
    QList<Item> items;
    bool valid = false;

    // Returns the first item of that type, or null. The pointer reaches into items, so it lasts
    // only as long as this envelope and its unchanged list.
    const Item *item(const QString &type) const
    {
        for (const Item &i : items)
            if (i.header.value("type").toString() == type)
                return &i;
        return nullptr;
    }
    QJsonObject event() const
    {
        const Item *i = item(QStringLiteral("event"));
        return i ? i->json() : QJsonObject();
    }
};

// Reads the header line, then per item its header line and the payload of the declared length.
inline ParsedEnvelope parseEnvelope(const QByteArray &body)
{
    ParsedEnvelope envelope;
    qsizetype at = body.indexOf('\n');
    if (at < 0)
        return envelope;
    envelope.header = QJsonDocument::fromJson(body.left(at)).object();
    ++at;
    while (at < body.size()) {
        const qsizetype end = body.indexOf('\n', at);
        if (end < 0)
            return envelope;
        ParsedEnvelope::Item item;
        item.header = QJsonDocument::fromJson(body.mid(at, end - at)).object();
        const qint64 length = item.header.value("length").toInteger(-1);
        // A missing length reads as -1 and is refused like one that runs past the body; returning
        // here leaves valid false.
        if (item.header.isEmpty() || length < 0 || end + 1 + length > body.size())
            return envelope;
        // Cutting by length, not by line, lets a payload contain line feeds.
        item.payload = body.mid(end + 1, length);
        at = end + 1 + length;
        if (at < body.size() && body[at] == '\n')
            ++at;
        envelope.items.append(item);
    }
    envelope.valid = !envelope.header.isEmpty() && !envelope.items.isEmpty();
    return envelope;
}

} // namespace kestrevan::test
