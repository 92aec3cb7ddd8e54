#pragma once

#include "core/services/error_reports/ordered_fields.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

struct ReportBreadcrumb {
    QDateTime timestamp; // UTC
    QString message;
    QString category;
    OrderedFields data; // text values
    QString level = QStringLiteral("info");
};

struct ReportAttachment {
    QString filename;
    QString contentType;
    QByteArray data;
};

struct ReportException {
    QString type;       // the error's kind, e.g. "QtMessage" for the toolkit's own messages
    QString value;      // the error's text form
    QString stackTrace; // one frame per line, innermost first
};

// One error report or transaction as the system builds it, before it is encoded for the service.
struct ReportEvent {
    enum class Kind { Event, Transaction };

    Kind kind = Kind::Event;
    QString eventId; // 32 lower-case hex digits
    QDateTime timestamp;
    QString level = QStringLiteral("error");
    std::optional<QString> message;
    std::optional<ReportException> exception;
    OrderedFields tags; // text values
    QList<QPair<QString, OrderedFields>> contexts;
    QStringList fingerprint;
    std::optional<QString> userId;
    QList<ReportBreadcrumb> breadcrumbs;
    QList<ReportAttachment> attachments;
    std::optional<QString> release;
    // Transactions only.
    QString transaction;
    std::optional<QDateTime> startTimestamp;

    static QString newEventId();

    bool hasContext(const QString &name) const;
    OrderedFields context(const QString &name) const; // empty when absent
    // Replaces the context in its place, or appends it.
    void setContext(const QString &name, const OrderedFields &fields);
};

using TextRedaction = std::function<QString(const QString &)>;

// The event's JSON payload for the service. Every text a report carries (message, error, stack,
// tags, contexts, breadcrumbs, fingerprint) passes `redact`; inside contexts and breadcrumb data
// a value under a secret-like name is replaced as a whole.
QByteArray encodeReportEvent(const ReportEvent &event, const QString &sdkVersion,
                             const TextRedaction &redact);

// `value` with every text passed through `redact`, and scalars under secret-like names replaced.
QJsonValue redactJsonValue(const QJsonValue &value, const TextRedaction &redact);
// The same for named fields, in their order.
OrderedFields redactFields(const OrderedFields &fields, const TextRedaction &redact);

// ISO-8601 in UTC with milliseconds: 2026-03-05T14:07:09.123Z.
QString reportTimestamp(const QDateTime &time);

} // namespace kestrevan
