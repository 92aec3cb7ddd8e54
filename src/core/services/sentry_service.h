#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// The one place through which the system reports errors. For now it keeps what it is handed in
// memory (inspectable by tests); delivery to the error-report service is added on top of this.
class SentryService {
public:
    struct RecordedError {
        QString error;
        QString stackTrace;
        std::optional<QString> reason;
    };

    static SentryService &instance();

    void recordError(const QString &error, const QString &stackTrace,
                     const std::optional<QString> &reason = std::nullopt);

    // Stores a key carried by every later report, replacing one with the same key. Keys naming a
    // Steam id ("steam_id", "steamid", any capitals) are dropped.
    void setCustomKey(const QString &key, const QJsonValue &value);

    QList<RecordedError> recordedErrors() const { return m_errors; }
    QJsonObject customKeys() const { return m_customKeys; }
    void clearForTesting();

private:
    SentryService() = default;

    QList<RecordedError> m_errors;
    QJsonObject m_customKeys;
};

} // namespace kestrevan
