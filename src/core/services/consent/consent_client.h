#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QObject;

namespace kestrevan {

class OrderedJsonObject;

// The backend's consent client as the consent rules and the sign-in use it: the consent records,
// the legal versions, the analytics id mapping and the session token its keyed requests carry.
// The data layer's client implements it. Answers come through `context`; none arrives once it is
// gone.
class ConsentClient {
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using RecordsDone =
        std::function<void(const QList<QJsonObject> &records, const std::exception_ptr &error)>;
    using TextDone = std::function<void(const QString &text, const std::exception_ptr &error)>;
    using ObjectDone = std::function<void(const QJsonObject &object, const std::exception_ptr &error)>;

    virtual ~ConsentClient() = default;

    // The sign-in's session token; a request in flight keeps the one it read.
    virtual void setApiToken(const std::optional<QString> &token) = 0;
    virtual void clearApiToken() = 0;

    // The newest records first.
    virtual void getConsentRecords(QObject *context, RecordsDone done) = 0;
    // The new record's identifier, or empty text.
    virtual void createConsentRecord(const OrderedJsonObject &record, QObject *context, TextDone done) = 0;
    virtual void updateConsentRecord(const QString &recordId, const OrderedJsonObject &fields,
                                     QObject *context, Done done) = 0;
    // The current legal versions, or an empty object.
    virtual void getLegalVersions(QObject *context, ObjectDone done) = 0;
    // Tells the backend which analytics id belongs to the signed-in player.
    virtual void savePosthogMapping(const QString &distinctId, QObject *context, Done done) = 0;
};

} // namespace kestrevan
