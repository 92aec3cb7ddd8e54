#pragma once

#include "core/errors/error_sink.h"
#include "core/services/consent_reader.h"
#include "core/services/performance/perf_recorder.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kestrevan::test {

// Keeps every error a component reported, in order.
class RecordingErrorSink final : public ErrorSink {
public:
    struct Error {
        QString error;
        QString stackTrace;
        std::optional<QString> reason;
    };

    void recordError(const QString &error, const QString &stackTrace,
                     const std::optional<QString> &reason = std::nullopt) override
    {
        errors.append({error, stackTrace, reason});
    }
    void setCustomKey(const QString &key, const QJsonValue &value) override { customKeys.append({key, value}); }

    QList<Error> errors;
    QList<std::pair<QString, QJsonValue>> customKeys;
};

// Keeps every report with the custom keys that were set when it was recorded.
class KeyedErrorSink final : public ErrorSink {
public:
    struct Report {
        QString error;
        QString reason;
        QJsonObject keys;
    };
    void recordError(const QString &error, const QString &, const std::optional<QString> &reason) override
    {
        reports.append({error, reason.value_or(QString()), keys});
    }
    void setCustomKey(const QString &key, const QJsonValue &value) override { keys.insert(key, value); }
    QStringList reasons() const
    {
        QStringList all;
        for (const Report &report : reports)
            all.append(report.reason);
        return all;
    }

    QJsonObject keys;
    QList<Report> reports;
};

// A consent the test sets: `consent` is what is asked now, `stored` the choice kept between runs
// (reading it throws when `storeFails`).
class FakeConsent final : public ConsentReader, public StoredConsent {
public:
    bool telemetryConsent() const override { return consent; }
    bool isTelemetrySelected() const override;

    bool consent = false;
    bool stored = false;
    bool storeFails = false;
};

// Keeps every mark and timed operation.
class RecordingPerfRecorder final : public PerfRecorder {
public:
    struct Operation {
        QString name;
        double ms = 0;
        bool failed = false;
    };

    void mark(const QString &name) override { marks.append(name); }
    void recordOperation(const QString &name, double ms, bool failed = false) override
    {
        operations.append({name, ms, failed});
    }

    // The operations recorded under `name`.
    QList<Operation> named(const QString &name) const;

    QStringList marks;
    QList<Operation> operations;
};

} // namespace kestrevan::test
